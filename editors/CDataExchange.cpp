// The transfers of CDataExchange and the framework's check of whole numbers.
#include "editors/CDataExchange.h"

#include "editors/CPropertyPage.h"
#include "session/Cp1252Text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>

// Moves values between a page's fields and its Qt controls, in the direction m_bSaveAndValidate
// fixes for the life of the object. A transfer looks up its control or radio group by id on the
// page and does nothing when it finds none of a class it handles. Only a whole number can be
// refused: Fail then sets m_bFailed, which the transfers test first, so the order of calls in
// DoDataExchange decides which fields have already been written. Text is Windows-1252 in the
// fields and QString in the controls.
QWidget* CDataExchange::Control(int id) const
{
    return m_page.Control(id);
}

QString CDataExchange::IntRangeMessage(int min, int max)
{
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(min).arg(max);
}

// The box is modal, so the focus moves only after the user has closed it. With a null control the
// transfer still counts as failed, and just the focus step is left out.
void CDataExchange::Fail(QWidget* control, const QString& message)
{
    m_bFailed = true;
    QMessageBox::warning(&m_page, QApplication::applicationDisplayName(), message);
    if (control) {
        // The message box had the focus; the page's window takes it back for the edit.
        control->window()->activateWindow();
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
}

void CDataExchange::Text(int id, CString& value)
{
    if (m_bFailed)
        return;
    QWidget* control = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (m_bSaveAndValidate)
            value = QStringToCp1252(edit->text());
        else
            edit->setText(Cp1252ToQString(value));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (m_bSaveAndValidate)
            value = QStringToCp1252(combo->currentText());
        else
            combo->setEditText(Cp1252ToQString(value));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (m_bSaveAndValidate)
            value = QStringToCp1252(label->text());
        else
            label->setText(Cp1252ToQString(value));
    }
}

void CDataExchange::Int(int id, std::int32_t& value, int min, int max)
{
    if (m_bFailed)
        return;
    auto* edit = qobject_cast<QLineEdit*>(Control(id));
    if (!edit)
        return;
    if (!m_bSaveAndValidate) {
        edit->setText(QString::number(value));
        return;
    }
    bool ok = false;
    // Empty text, letters and numbers beyond the range of int leave ok false and get the range
    // message too. With min 1 and max 10, " 7 " stores 7, while "11" and "" fail and leave value
    // as it was.
    const int number = edit->text().trimmed().toInt(&ok, 10);
    if (!ok || number < min || number > max) {
        Fail(edit, IntRangeMessage(min, max));
        return;
    }
    value = number;
}

void CDataExchange::Check(int id, BOOL& value)
{
    if (m_bFailed)
        return;
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    if (!button)
        return;
    if (!m_bSaveAndValidate) {
        button->setChecked(value != 0);
    } else if (button->isChecked() != (value != 0)) {
        // An unchanged box keeps the value a file held (any non-zero value is ticked).
        value = button->isChecked() ? TRUE : FALSE;
    }
}

void CDataExchange::Radio(int firstId, int& index)
{
    if (m_bFailed)
        return;
    QButtonGroup* group = m_page.RadioGroup(firstId);
    if (!group)
        return;
    if (m_bSaveAndValidate) {
        // The id is the position AddRadioGroup gave the button, counted from 0; checkedId gives -1
        // when none is checked.
        index = group->checkedId();
        return;
    }
    if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
        return;
    }
    // No button for this index: the group shows none checked.
    group->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is off for
    // this loop and must come back after it.
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

void CDataExchange::CBIndex(int id, int& index)
{
    if (m_bFailed)
        return;
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    if (!combo)
        return;
    if (!m_bSaveAndValidate) {
        // An index outside the items becomes no selection: with three items, 2 selects the last
        // and 3 selects none.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        return;
    }
    index = combo->currentIndex();
    // Typing into the edit part of a combo box takes its selection away.
    if (combo->isEditable() && index >= 0 && combo->currentText() != combo->itemText(index))
        index = -1;
}

void CDataExchange::LBIndex(int id, int& index)
{
    if (m_bFailed)
        return;
    auto* list = qobject_cast<QListWidget*>(Control(id));
    if (!list)
        return;
    if (m_bSaveAndValidate) {
        QListWidgetItem* item = list->currentItem();
        // A list can keep a current item that is not selected, after clearSelection for instance,
        // so both are asked for.
        index = item && item->isSelected() ? list->row(item) : -1;
        return;
    }
    if (index >= 0 && index < list->count()) {
        list->setCurrentRow(index);
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

void CDataExchange::LBString(int id, CString& value)
{
    if (m_bFailed)
        return;
    auto* list = qobject_cast<QListWidget*>(Control(id));
    if (!list)
        return;
    if (m_bSaveAndValidate) {
        QListWidgetItem* item = list->currentItem();
        value = item && item->isSelected() ? QStringToCp1252(item->text()) : CString();
        return;
    }
    // Every text starts with an empty prefix, so without this return an empty value would select
    // the first item.
    if (value.empty())
        return;
    const QString prefix = Cp1252ToQString(value);
    for (int i = 0; i < list->count(); ++i) {
        // The match is by prefix and ignores case, and the first row wins: "ab" selects "ABC" even
        // if an exact "ab" comes later.
        if (list->item(i)->text().startsWith(prefix, Qt::CaseInsensitive)) {
            list->setCurrentRow(i);
            return;
        }
    }
}
