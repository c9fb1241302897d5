// The Function Keys page: the sixteen edits, the conversion of commands and the insertion of codes.
#include "editors/CFunctionKeysPage.h"

#include "editors/CDataExchange.h"
#include "editors/ControlCodeList.h"
#include "records/CInvalidArgException.h"
#include "script/CParse.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Text of an edit is read into a buffer of 100 characters.
constexpr int kEditTextLimit = 99;

} // namespace

// Edits the names and commands of the function keys, with LoadFrom turning raw commands into
// control-code notation and WriteTo turning them back. In between, DoDataExchange moves the fields
// to and from the edits, which it finds by the ids set here as object names, so WriteTo stores
// what the last saving exchange read, not what is on screen. For inserting codes, the event filter
// notes in m_nInsertTarget which command edit lost the focus last, and OnInsertControlCode appends
// to that edit and clears the note.
CFunctionKeysPage::CFunctionKeysPage(QWidget* parent)
    : CPropertyPage(kDialogId, QStringLiteral("Function Keys"), parent)
{
    auto* keys = new QGridLayout;
    auto* nameHeader = new QLabel(QStringLiteral("&Key Name:"), this);
    auto* commandHeader = new QLabel(QStringLiteral("&Command:"), this);
    keys->addWidget(nameHeader, 0, 1);
    keys->addWidget(commandHeader, 0, 2);
    for (int i = 0; i < kKeys; ++i) {
        auto* name = new QLineEdit(this);
        // The ids follow each other without a gap: eight names take 3061 to 3068, eight commands
        // 3069 to 3076, and kShowKeysId is 3077. More keys would make them collide.
        name->setObjectName(QString::number(kFirstNameId + i));
        name->setAccessibleName(QStringLiteral("F%1 Key Name").arg(i + 1));
        auto* command = new QLineEdit(this);
        command->setObjectName(QString::number(kFirstCommandId + i));
        command->setAccessibleName(QStringLiteral("F%1 Command").arg(i + 1));
        // Only command edits are watched, so visiting a name edit does not change where a code is
        // inserted.
        command->installEventFilter(this);
        m_pCommands[static_cast<std::size_t>(i)] = command;
        // The digit is the shortcut: Alt+3 moves to the name edit of F3 through the buddy.
        auto* row = new QLabel(QStringLiteral("F&%1:").arg(i + 1), this);
        row->setBuddy(name);
        keys->addWidget(row, i + 1, 0);
        keys->addWidget(name, i + 1, 1);
        keys->addWidget(command, i + 1, 2);
        if (i == 0) {
            nameHeader->setBuddy(name);
            commandHeader->setBuddy(command);
        }
    }
    keys->setColumnStretch(2, 2);
    keys->setColumnStretch(1, 1);

    auto* showKeys = new QCheckBox(QStringLiteral("&Show Keys"), this);
    showKeys->setObjectName(QString::number(kShowKeysId));
    m_pControlCodes = new QListWidget(this);
    m_pControlCodes->setObjectName(QString::number(kControlCodesId));
    auto* codesLabel = new QLabel(QStringLiteral("Control Codes:"), this);
    codesLabel->setBuddy(m_pControlCodes);
    auto* add = new QPushButton(QStringLiteral("&Add"), this);
    add->setObjectName(QString::number(kAddId));
    // Push buttons in a QDialog are auto-default; with the focus on Add, Enter would otherwise
    // press it instead of the sheet's OK.
    add->setAutoDefault(false);

    auto* codes = new QVBoxLayout;
    codes->addWidget(codesLabel);
    codes->addWidget(m_pControlCodes, 1);
    codes->addWidget(add);
    auto* layout = new QGridLayout(this);
    layout->addLayout(keys, 0, 0);
    layout->addLayout(codes, 0, 1, 2, 1);
    layout->addWidget(showKeys, 1, 0);
    layout->setColumnStretch(0, 1);

    connect(add, &QPushButton::clicked, this, [this] { OnInsertControlCode(); });
    connect(m_pControlCodes, &QListWidget::itemDoubleClicked, this, [this] { OnInsertControlCode(); });
}

void CFunctionKeysPage::LoadFrom(const CFunctionKeysParameter& keys)
{
    for (int i = 0; i < kKeys; ++i) {
        const auto k = static_cast<std::size_t>(i);
        m_strCommands[k] = keys.GetKeyCommand(i);
        // Encodes the page's own copy in place; the record keeps the raw command.
        CParse().EncodeControlCodes(m_strCommands[k]);
        m_strNames[k] = keys.GetKeyName(i);
    }
    m_bShowKeys = keys.m_bShowKeys;
}

void CFunctionKeysPage::WriteTo(CFunctionKeysParameter& keys) const
{
    // Checked before the loop, so a short record is refused with nothing changed in it.
    if (keys.m_arrCommands.size() < kKeys || keys.m_arrNames.size() < kKeys)
        throw CInvalidArgException("The function-key record holds fewer than eight keys.");
    for (std::size_t k = 0; k < kKeys; ++k) {
        // Decodes a copy, because m_strCommands must stay in notation for the edits and for a
        // later WriteTo.
        CString command = m_strCommands[k];
        CParse().DecodeControlCodes(command);
        keys.m_arrCommands[k] = command;
        keys.m_arrNames[k] = m_strNames[k];
    }
    keys.m_bShowKeys = m_bShowKeys;
}

// None of the transfers used here can fail, so a saving exchange always reaches the last field.
void CFunctionKeysPage::DoDataExchange(CDataExchange& dx)
{
    for (int i = 0; i < kKeys; ++i)
        dx.Text(kFirstCommandId + i, m_strCommands[static_cast<std::size_t>(i)]);
    for (int i = 0; i < kKeys; ++i)
        dx.Text(kFirstNameId + i, m_strNames[static_cast<std::size_t>(i)]);
    dx.Check(kShowKeysId, m_bShowKeys);
    dx.LBString(kControlCodesId, m_strControlCode);
}

bool CFunctionKeysPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // <SPC> is not offered: a space is typed as it is.
    FillControlCodes(m_pControlCodes, 31);
    return true;
}

// Clicking Add or the list takes the focus from the edit first, so the target is known when the
// click arrives. Leaving the command of F3 (i = 2) stores 3071. The event is only observed and
// then passed on.
bool CFunctionKeysPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < kKeys; ++i) {
            if (watched == m_pCommands[static_cast<std::size_t>(i)])
                m_nInsertTarget = kFirstCommandId + i;
        }
    }
    return CPropertyPage::eventFilter(watched, event);
}

void CFunctionKeysPage::OnInsertControlCode()
{
    // 0 is no edit's id and means that no command edit has lost the focus since the last
    // insertion.
    if (m_nInsertTarget == 0)
        return;
    auto* edit = qobject_cast<QLineEdit*>(Control(m_nInsertTarget));
    const QString code = SelectedItemText(m_pControlCodes);
    // The code always goes to the end of the text, wherever the caret was.
    edit->setText(edit->text().left(kEditTextLimit) + code);
    edit->setFocus(Qt::OtherFocusReason);
    // With no selection and the caret at the end, the next typed character continues the text
    // instead of replacing it.
    edit->deselect();
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
    // The edit has the focus again, and its next FocusOut sets the target anew, so several codes
    // can be added in a row.
    m_nInsertTarget = 0;
}
