// The serial number dialog and its range check.
#include "session/CSerialNumberDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Builds the dialog and guards its one value: OK runs accept, which passes the text through
// ParseEntry and stores the number only when it is in range. A refused entry leaves the stored
// number alone and the dialog open, while Cancel closes it without reading the edit.
// GetSerialNumber therefore returns the last accepted number, or 0 before there is one.
CSerialNumberDlg::CSerialNumberDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Serial Number"));
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QString::number(kEditId));
    m_pEdit->setText(QString::number(m_nSerialNumber));
    m_pEdit->selectAll();
    auto* form = new QFormLayout;
    auto* label = new QLabel(QStringLiteral("Serial #:"), this);
    label->setBuddy(m_pEdit);
    form->addRow(label, m_pEdit);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSerialNumberDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSerialNumberDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool CSerialNumberDlg::ParseEntry(const QString& text, int& number, QString& message)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // A failed conversion yields 0, which is within the range, so `ok` has to be tested as well. "
    // 0042 " gives 42; "12.5" and "10000" are refused.
    if (!ok || value < kMin || value > kMax) {
        message = QStringLiteral("Please enter an integer between %1 and %2.").arg(kMin).arg(kMax);
        return false;
    }
    number = value;
    return true;
}

void CSerialNumberDlg::accept()
{
    int number = 0;
    QString message;
    if (!ParseEntry(m_pEdit->text(), number, message)) {
        // Emitted first, because the message box blocks until it is dismissed.
        emit EntryRefused(message);
        QMessageBox::warning(this, windowTitle(), message);
        m_pEdit->setFocus();
        m_pEdit->selectAll();
        return;
    }
    // Stored before the base class closes the dialog, so the number is ready when the caller
    // resumes.
    m_nSerialNumber = number;
    QDialog::accept();
}
