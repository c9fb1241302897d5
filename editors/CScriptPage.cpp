// The Script page: controls, focus tracking, and the handlers that register input strings, build
// sequences and preview their output.
#include "editors/CScriptPage.h"

#include "editors/CDataExchange.h"
#include "editors/CScriptTryGroup.h"
#include "editors/CloseUpComboBox.h"
#include "editors/ControlCodeList.h"
#include "records/CInvalidArgException.h"
#include "res/Strings.h"
#include "script/CParse.h"
#include "session/Cp1252Text.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Texts are read from the Input String and End of String boxes into a buffer of 100 characters.
constexpr int kBoxTextLimit = 99;

// Goes by the selection and not by the current row, which can remain after the selection was
// cleared; -1 means nothing is selected.
int SelectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.front());
}

QLabel* BuddyLabel(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The object name serves twice: Control(id) searches for it, and eventFilter turns it back into
// the id.
template <class Widget> Widget* Named(Widget* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

// Besides building the controls, this wires up the state the handlers share. m_nLastControl tells
// Add and Remove what to act on, m_nListTarget tells whether a pending command replaces a sequence
// entry or is appended, and m_nTextTarget names the edit that receives a control code. The event
// filter updates all three from the focus moves.
CScriptPage::CScriptPage(QWidget* parent)
    : CPropertyPage(kDialogId, QStringLiteral("Script Language"), parent)
{
    m_pInput = Named(new CCloseUpComboBox(this), kInputStringId);
    m_pInput->setEditable(true);
    // Enter must not add an item by itself, since the rows have to match m_arrInputStrings;
    // RegisterTypedInputString adds to both.
    m_pInput->setInsertPolicy(QComboBox::NoInsert);
    // Without a completer, a new string that begins like an existing one stays as typed.
    m_pInput->setCompleter(nullptr);
    m_pOutput = Named(new QLineEdit(this), kOutputStringId);
    m_pOutput->setEnabled(false);
    m_pCommands = Named(new QListWidget(this), kCommandsId);
    // Filled here already because the height below is measured from a real row; OnInitDialog fills
    // the list again.
    FillCommands();
    // The eight commands are shown whole, as in a simple combo box, whatever size the sheet opens at.
    m_pCommands->setMinimumHeight(
        m_pCommands->sizeHintForRow(0) * m_pCommands->count() + 2 * m_pCommands->frameWidth());
    m_pCommands->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pSequence = Named(new QListWidget(this), kSequenceId);
    m_pSyntax = Named(new QLabel(QStringLiteral("InsertCharacter"), this), kSyntaxId);
    m_pDescription = Named(new QLabel(QStringLiteral("Description"), this), kDescriptionId);
    // Room for the longest syntax and description, so that showing them moves nothing.
    m_pSyntax->setWordWrap(true);
    m_pSyntax->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pSyntax->setMinimumHeight(2 * m_pSyntax->fontMetrics().lineSpacing());
    m_pDescription->setWordWrap(true);
    m_pDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pDescription->setMinimumHeight(3 * m_pDescription->fontMetrics().lineSpacing());
    m_pAdd = Named(new QPushButton(QStringLiteral("&Add"), this), kAddId);
    m_pRemove = Named(new QPushButton(QStringLiteral("&Remove"), this), kRemoveId);
    // Push buttons in a dialog are auto-default and would take the default role from the sheet's
    // OK button while they have the focus.
    m_pAdd->setAutoDefault(false);
    m_pRemove->setAutoDefault(false);
    m_pCommand = Named(new QLineEdit(this), kCommandEditId);
    m_pCommand->setAccessibleName(QStringLiteral("Command"));
    m_pControlCodes = Named(new QListWidget(this), kControlCodesId);
    m_pRegistered = Named(new QCheckBox(QStringLiteral("Registered Input Strings"), this), kRegisteredId);
    m_pEndOfString = Named(new QLineEdit(this), kEndOfStringId);
    // Through the callback the group gets the script as it stands on the page, including changes
    // not yet written to the record.
    m_pTry = new CScriptTryGroup([this](CScript& script) { FillTrialScript(script); }, this);

    // Three columns that each stack their own controls, so that no label can come to lie over a list
    // at whatever size the sheet opens.
    auto* left = new QVBoxLayout;
    left->addWidget(BuddyLabel(this, QStringLiteral("&Input String:"), m_pInput));
    left->addWidget(m_pInput);
    left->addWidget(BuddyLabel(this, QStringLiteral("&Output String:"), m_pOutput));
    left->addWidget(m_pOutput);
    left->addWidget(BuddyLabel(this, QStringLiteral("&Sequence:"), m_pSequence));
    left->addWidget(m_pSequence, 1);
    left->addWidget(m_pRemove, 0, Qt::AlignLeft);
    auto* middle = new QVBoxLayout;
    middle->addWidget(BuddyLabel(this, QStringLiteral("&Commands:"), m_pCommands));
    middle->addWidget(m_pCommands);
    middle->addWidget(m_pSyntax);
    middle->addWidget(m_pDescription);
    middle->addWidget(m_pCommand);
    middle->addWidget(m_pAdd, 0, Qt::AlignLeft);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(BuddyLabel(this, QStringLiteral("Control Codes:"), m_pControlCodes));
    right->addWidget(m_pControlCodes, 1);
    auto* grid = new QGridLayout;
    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(right, 0, 2);
    grid->addWidget(m_pRegistered, 1, 0);
    auto* end = new QHBoxLayout;
    end->addWidget(BuddyLabel(this, QStringLiteral("End of String:"), m_pEndOfString));
    end->addWidget(m_pEndOfString, 1);
    grid->addLayout(end, 1, 1, 1, 2);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 3);
    layout->addWidget(m_pTry, 2);

    for (QWidget* w : std::initializer_list<QWidget*> {
             m_pInput, m_pOutput, m_pCommands, m_pSequence, m_pCommand, m_pControlCodes, m_pEndOfString })
        w->installEventFilter(this);

    connect(m_pInput, &CCloseUpComboBox::CloseUp, this, [this] { ChooseInputString(); });
    connect(m_pCommands, &QListWidget::itemSelectionChanged, this, [this] {
        // Filling a list from code changes its selection too; m_bFilling keeps that from being
        // taken for a choice by the user.
        if (!m_bFilling)
            ShowSyntaxAndDescription(SelectedRow(m_pCommands));
    });
    connect(m_pCommands, &QListWidget::itemDoubleClicked, this, [this] {
        // Names the source directly, so Add takes the branch for commands whatever control was
        // tracked last.
        m_nLastControl = kCommandsId;
        Add();
    });
    connect(m_pSequence, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_bFilling)
            EditSequenceEntry();
    });
    connect(m_pSequence, &QListWidget::itemDoubleClicked, this, [this] { Remove(); });
    connect(m_pAdd, &QPushButton::clicked, this, [this] { Add(); });
    connect(m_pRemove, &QPushButton::clicked, this, [this] { Remove(); });
    connect(m_pControlCodes, &QListWidget::itemDoubleClicked, this, [this] {
        m_nLastControl = kControlCodesId;
        Add();
    });
    // The group runs its line first (it connected first); the preview then follows the same text.
    connect(m_pTry->LineEdit(), &QLineEdit::textChanged, this, [this] {
        // With an empty output there is no preview to keep up to date. Errors stay silent here, as
        // a message box would interrupt the typing.
        if (!m_strOutput.empty())
            ShowPreview(false);
    });
    connect(m_pRegistered, &QCheckBox::toggled, this, [this] { RefreshTrial(); });
    connect(m_pEndOfString, &QLineEdit::textChanged, this, [this] { RefreshTrial(); });
}

// ---- Records ---------------------------------------------------------------------------------------

void CScriptPage::LoadFrom(const CScriptRecord& script)
{
    for (const CString& input : script.m_arrInputStrings)
        m_arrInputStrings.push_back(input);
    // Each sequence is copied with its content, because the handlers edit it in place through the
    // shared pointer; sharing it would change the record even when the sheet is cancelled. A null
    // sequence stays null until EnsureSequence needs it.
    for (const Sequence& sequence : script.m_arrSequences)
        m_arrSequences.push_back(sequence ? std::make_shared<CStringArray>(*sequence) : nullptr);
    m_bRegisteredInputStrings = static_cast<BOOL>(script.m_bRegisteredInputStrings);
    m_strEndOfString = script.m_strEndOfString;
}

// Hands the sequences over by move, so the page has none afterwards. Call it once for each load,
// after the editing is finished.
void CScriptPage::WriteTo(CScriptRecord& script)
{
    script.m_arrSequences.clear();
    script.m_arrInputStrings = m_arrInputStrings;
    script.m_arrSequences = std::move(m_arrSequences);
    // A moved-from container has unspecified content; clearing it makes the empty state certain.
    m_arrSequences.clear();
    script.m_bRegisteredInputStrings = static_cast<DWORD>(m_bRegisteredInputStrings);
    script.m_strEndOfString = m_strEndOfString;
}

// No whole number is exchanged here, so no transfer can fail and UpdateData returns true. The
// input strings and sequences take no part, as the handlers change those arrays directly.
void CScriptPage::DoDataExchange(CDataExchange& dx)
{
    dx.Text(kDescriptionId, m_strDescription);
    dx.CBIndex(kInputStringId, m_nInputIndex);
    dx.Text(kOutputStringId, m_strOutput);
    dx.LBIndex(kSequenceId, m_nSequenceIndex);
    dx.LBIndex(kCommandsId, m_nCommandIndex);
    dx.Text(kSyntaxId, m_strSyntax);
    dx.Text(kCommandEditId, m_strCommand);
    dx.LBString(kControlCodesId, m_strControlCode);
    dx.Check(kRegisteredId, m_bRegisteredInputStrings);
    dx.Text(kEndOfStringId, m_strEndOfString);
}

bool CScriptPage::OnInitDialog()
{
    m_bFilling = true;
    // Moves the fields into the controls. The check box and End of String keep what this sets; the
    // other controls are filled or cleared below.
    CPropertyPage::OnInitDialog();
    FillCommands();
    FillControlCodes(m_pControlCodes, 32);
    FillInputStrings();
    if (!m_arrInputStrings.empty()) {
        m_pInput->setCurrentIndex(0);
        FillSequence(0);
    } else {
        m_pInput->setCurrentIndex(-1);
    }
    m_pCommands->setCurrentRow(-1);
    m_pCommands->clearSelection();
    m_pControlCodes->clearSelection();
    SetOutput(CString());
    m_pSyntax->clear();
    m_pDescription->clear();
    m_pCommand->clear();
    m_pAdd->setEnabled(false);
    m_pRemove->setEnabled(false);
    m_bFilling = false;
    RefreshTrial();
    return true;
}

// CPropSheet::Apply has cleared the modified state before this call, so a command that is still
// pending has to set it again. The result is true in either case, so a pending command does not
// keep the sheet open.
bool CScriptPage::OnApply()
{
    ApplyPending();
    // The sheet's Apply button goes with the pending flag, also when nothing could be applied.
    SetModified(m_bPending);
    return true;
}

// Stores the text of the command edit in one of two ways. If the sequence list is the list target,
// the text replaces the selected entry; otherwise it is appended to the sequence of the selected
// input string. The early returns come before any change and leave the command pending.
void CScriptPage::ApplyPending()
{
    if (!m_bPending)
        return;
    const CString command = QStringToCp1252(m_pCommand->text());
    if (m_nListTarget == kSequenceId) {
        const int row = SelectedRow(m_pSequence);
        const Sequence sequence = ShownSequence();
        if (row < 0 || !sequence || row >= static_cast<int>(sequence->size()))
            return;
        CString& entry = (*sequence)[static_cast<std::size_t>(row)];
        if (!entry.empty())
            entry = command;
        // Refilling the list loses its selection, so the edited row is selected again below.
        FillSequence(m_nShownInput);
        SelectSequenceEntry(row);
    } else {
        const int index = SelectedInputIndex();
        if (index < 0)
            return;
        bool made = false;
        Sequence& sequence = EnsureSequence(index, made);
        sequence->push_back(command);
        // Refilling for another input string already brings in the command just appended; for the
        // string on show, adding one item is enough.
        if (m_nShownInput != index)
            FillSequence(index);
        else
            m_pSequence->addItem(Cp1252ToQString(command));
        SelectSequenceEntry(static_cast<int>(sequence->size()) - 1);
    }
    SetPending(false);
    RefreshTrial();
    ShowPreview(true);
}

// Only the page's own copies are dropped; the record changes in WriteTo alone.
void CScriptPage::OnCancel()
{
    m_arrSequences.clear();
    m_arrInputStrings.clear();
    CPropertyPage::OnCancel();
}

// ---- Focus tracking ---------------------------------------------------------------------------------

bool CScriptPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // A popup or another window taking the focus for a while is no move between the page's
        // controls.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            const int id = widget->objectName().toInt();
            if (event->type() == QEvent::FocusIn)
                OnFocusIn(id);
            else
                OnFocusOut(id);
        }
    }
    // The filter only watches: the event goes on to the base class, so the control still handles
    // its own focus change.
    return CPropertyPage::eventFilter(watched, event);
}

// Sets up the buttons and targets for the control that is entered. Registering a typed string
// relies on m_nLastControl from the control just left, which works because Qt sends FocusOut to
// the old widget before FocusIn to the new one.
void CScriptPage::OnFocusIn(int id)
{
    switch (id) {
    case kInputStringId:
        m_pAdd->setEnabled(false);
        m_pRemove->setEnabled(true);
        break;
    case kOutputStringId:
        RegisterTypedInputString();
        m_nListTarget = kOutputStringId;
        break;
    case kCommandsId:
        // Registering comes first, so that a newly typed string is selected and its sequence shown
        // before a command is chosen for it.
        RegisterTypedInputString();
        m_pAdd->setEnabled(true);
        m_pRemove->setEnabled(false);
        // A command left in the edit is not applied from here on, unless the edit is entered again
        // with text in it or Add puts in a new one.
        SetPending(false);
        m_nListTarget = kCommandsId;
        break;
    case kSequenceId:
        RegisterTypedInputString();
        m_pAdd->setEnabled(false);
        m_pRemove->setEnabled(m_pSequence->count() > 0);
        m_nListTarget = kSequenceId;
        break;
    case kCommandEditId:
        // The input string is not registered here.
        if (!m_pCommand->text().isEmpty())
            SetPending(true);
        // Add does nothing while this is the last control. Moving on to the control codes changes
        // m_nLastControl but keeps m_nTextTarget, so the code finds its way back to this edit.
        m_nLastControl = kCommandEditId;
        m_nTextTarget = kCommandEditId;
        break;
    // The list and text targets stay as they were, since a code goes into the edit that was used
    // before.
    case kControlCodesId:
        m_pAdd->setEnabled(true);
        m_pRemove->setEnabled(false);
        SetPending(false);
        break;
    default:
        break;
    }
}

// Remembers what is being left, because a click on Add or Remove can move the focus to the button
// before its handler runs.
void CScriptPage::OnFocusOut(int id)
{
    switch (id) {
    case kInputStringId:
        m_nLastControl = kInputStringId;
        m_nTextTarget = kInputStringId;
        break;
    case kCommandsId:
        m_nLastControl = kCommandsId;
        break;
    case kCommandEditId:
        // A line edit drops its selection when it loses the focus; the code inserted later replaces it.
        m_nCommandSelStart
            = m_pCommand->hasSelectedText() ? m_pCommand->selectionStart() : m_pCommand->cursorPosition();
        // Three characters selected from position 2 are kept as start 2 and length 3; with no
        // selection the length is 0 and the start is the cursor.
        m_nCommandSelLength = m_pCommand->hasSelectedText() ? m_pCommand->selectionLength() : 0;
        break;
    case kControlCodesId:
        m_nLastControl = kControlCodesId;
        break;
    case kEndOfStringId:
        m_nLastControl = kEndOfStringId;
        m_nTextTarget = kEndOfStringId;
        break;
    default:
        break;
    }
}

// ---- Handlers ----------------------------------------------------------------------------------------

void CScriptPage::RegisterTypedInputString()
{
    // Only a move that comes straight from the input string box registers its text; other moves
    // return here.
    if (m_nLastControl != kInputStringId)
        return;
    const CString text = QStringToCp1252(m_pInput->currentText().left(kBoxTextLimit));
    if (!text.empty()) {
        // Converted back from Windows-1252, this is the text as it will be stored, so the
        // comparison does not depend on characters the code page lacks.
        const QString typed = Cp1252ToQString(text);
        bool known = false;
        // A text counts as known when an item begins with it, case ignored: with "START" in the
        // list, "sta" adds nothing, while "start1" is added.
        for (int i = 0; i < m_pInput->count() && !known; ++i)
            known = m_pInput->itemText(i).startsWith(typed, Qt::CaseInsensitive);
        if (!known) {
            // Array and combo box grow together, so a row of one stays an index into the other.
            m_arrInputStrings.push_back(text);
            m_pInput->addItem(typed);
            m_pInput->setCurrentIndex(m_pInput->count() - 1);
        }
    }
    const int index = SelectedInputIndex();
    if (index >= 0) {
        bool made = false;
        EnsureSequence(index, made);
        // A sequence just made has no commands yet, so the output left from the string shown
        // before is cleared.
        if (made)
            SetOutput(CString());
    }
    // A refill for the string already on show would only lose the selected entry.
    if (index != -1 && index != m_nShownInput)
        FillSequence(index);
    RefreshTrial();
}

void CScriptPage::ChooseInputString()
{
    const int index = SelectedInputIndex();
    if (index < 0)
        return;
    // The order matters: FillSequence sets m_nShownInput and RefreshTrial renews the trial, and
    // ShowPreview reads both.
    FillSequence(index);
    RefreshTrial();
    ShowPreview(true);
}

// Runs the shown sequence over a starting text, each command working on the output of the one
// before. The first command that throws ends the run, and the output is shown as it stands then.
// Callers pass false where a message box would be in the way.
void CScriptPage::ShowPreview(bool reportError)
{
    const int index = m_nShownInput;
    if (index < 0 || index >= static_cast<int>(m_arrInputStrings.size())) {
        SetOutput(CString());
        return;
    }
    // The text the trial collects from its line when that line selects this input string, as the
    // window would; otherwise the input string itself, which is the first and last character of what
    // the instrument sends.
    const ScriptTrial& trial = m_pTry->Result();
    const CString& input = m_arrInputStrings[static_cast<std::size_t>(index)];
    // The trial counts only if its line selected the string on show: with string 1 shown and a
    // line that selected string 0, the preview starts from string 1 itself.
    const bool fromLine = trial.inputIndex == index && !trial.received.empty();
    // Input strings are kept in control-code notation and decoded for the commands; Encode turns
    // the result back for display.
    CString output = fromLine ? trial.received : CParse::Decode(input);
    if (const Sequence sequence = ShownSequence()) {
        // The bound of the string the sequence starts from, as the pipeline applies it.
        const std::size_t limit = CScript::OutputLimit(output.size());
        for (const CString& command : *sequence) {
            try {
                m_evaluator.ExecuteCommand(command, output, &output, limit);
            } catch (const CInvalidArgException& e) {
                SetOutput(CParse::Encode(output));
                if (reportError) {
                    // The error quotes the driver's command, a Windows-1252 text.
                    QString text = Cp1252ToQString(e.what());
                    if (!fromLine)
                        text += QStringLiteral(
                            "\n\nThe preview runs on the input string %1 alone; a line typed "
                            "under \"Try a received line\" is previewed whole.")
                                    .arg(Cp1252ToQString(input));
                    QMessageBox::warning(this, QApplication::applicationDisplayName(), text);
                }
                return;
            }
        }
    }
    SetOutput(CParse::Encode(output));
}

// The list row is the offset into the string table, so row 3 loads kScriptCommandFirst + 3. Rows
// outside the table, such as -1 for no selection, leave the labels as they are.
void CScriptPage::ShowSyntaxAndDescription(int command)
{
    if (command < 0 || command >= static_cast<int>(strid::kScriptCommandCount))
        return;
    CString name, syntax, example, description;
    CParse("\n").LoadTokens(
        strid::kScriptCommandFirst + static_cast<unsigned>(command), name, syntax, example, description);
    m_strSyntax = syntax;
    m_strDescription = description;
    m_pSyntax->setText(Cp1252ToQString(syntax));
    m_pDescription->setText(Cp1252ToQString(description));
}

// Acts on the control used before the button: a command puts its example call into the edit, a
// control code goes into the edit used last, and any other control does nothing. A command does
// not reach the sequence here; it is marked pending and waits for ApplyPending.
void CScriptPage::Add()
{
    if (m_nLastControl == kCommandsId) {
        const int command = SelectedRow(m_pCommands);
        if (command < 0)
            return;
        ShowSyntaxAndDescription(command);
        // Row 2000 + c is name, syntax, example and description.
        CString name, syntax, example, description;
        CParse("\n").LoadTokens(
            strid::kScriptCommandFirst + static_cast<unsigned>(command), name, syntax, example, description);
        const QString text = Cp1252ToQString(example);
        m_pCommand->setText(text);
        SetPending(true);
        // Taking the focus lets OnFocusIn record this edit as last control and text target; the
        // arguments are then selected for typing over.
        m_pCommand->setFocus(Qt::OtherFocusReason);
        SelectArguments(text);
    } else if (m_nLastControl == kControlCodesId) {
        const QString code = SelectedItemText(m_pControlCodes);
        if (m_nTextTarget == 0)
            return;
        if (m_nTextTarget == kCommandEditId) {
            // Restoring the saved selection makes insert replace it: in "Ab(x)" with start 3 and
            // length 1, the code C gives "Ab(C)".
            m_pCommand->setSelection(m_nCommandSelStart, m_nCommandSelLength);
            if (m_nCommandSelLength == 0)
                m_pCommand->setCursorPosition(m_nCommandSelStart);
            m_pCommand->insert(code);
            // Saved because the edit does not get the focus here: a second code then follows the
            // first instead of replacing it.
            m_nCommandSelStart = m_pCommand->cursorPosition();
            m_nCommandSelLength = 0;
            SetPending(true);
        } else if (m_nTextTarget == kInputStringId) {
            // Here the code goes to the end, wherever the cursor was, after the text has been cut
            // to 99 characters.
            m_pInput->setEditText(m_pInput->currentText().left(kBoxTextLimit) + code);
            m_pInput->setFocus(Qt::OtherFocusReason);
            m_pInput->lineEdit()->setCursorPosition(static_cast<int>(m_pInput->currentText().size()));
        } else if (m_nTextTarget == kEndOfStringId) {
            m_pEndOfString->setText(m_pEndOfString->text().left(kBoxTextLimit) + code);
            m_pEndOfString->setFocus(Qt::OtherFocusReason);
            m_pEndOfString->deselect();
            m_pEndOfString->setCursorPosition(static_cast<int>(m_pEndOfString->text().size()));
        }
    }
}

// Brings the selected entry into the command edit as a pending change. With the sequence list as
// list target, ApplyPending writes the edited text back over this entry.
void CScriptPage::EditSequenceEntry()
{
    const int row = SelectedRow(m_pSequence);
    if (row < 0)
        return;
    const QString text = m_pSequence->item(row)->text();
    // For "Ab(1)" the name is "Ab". Without a parenthesis indexOf gives -1 and left returns the
    // whole text, which is why the loop asks for the parenthesis too.
    const CString name = QStringToCp1252(text.left(text.indexOf(QLatin1Char('('))));
    for (std::size_t c = 0; c < m_arrCommandNames.size(); ++c) {
        if (text.contains(QLatin1Char('(')) && m_arrCommandNames[c] == name)
            ShowSyntaxAndDescription(static_cast<int>(c));
    }
    m_pCommand->setText(text);
    SetPending(true);
    m_pCommand->setFocus(Qt::OtherFocusReason);
    SelectArguments(text);
}

void CScriptPage::Remove()
{
    // Both steps may run on one click: the last control and the list target are tracked apart.
    if (m_nLastControl == kInputStringId) {
        const int index = SelectedInputIndex();
        if (index >= 0) {
            const auto at = static_cast<std::size_t>(index);
            m_arrInputStrings.erase(m_arrInputStrings.begin() + static_cast<std::ptrdiff_t>(at));
            // Erasing the same index keeps the arrays parallel; there may be fewer sequences than
            // input strings, hence the check.
            if (at < m_arrSequences.size())
                m_arrSequences.erase(m_arrSequences.begin() + static_cast<std::ptrdiff_t>(at));
            // Rows behind the removed one have moved up: of strings 0, 1 and 2, removing 1 makes 2
            // the new 1. The list is rebuilt and a string chosen afresh.
            FillInputStrings();
            if (!m_arrInputStrings.empty()) {
                m_pInput->setCurrentIndex(0);
                ChooseInputString();
            } else {
                m_pInput->setCurrentIndex(-1);
                // An index of -1 makes ShownSequence return null, which leaves the list empty.
                FillSequence(-1);
                SetOutput(CString());
            }
        }
        SetPending(false);
        m_pInput->setFocus(Qt::OtherFocusReason);
        if (m_pInput->count() > 0)
            m_pInput->setCurrentIndex(0);
    }
    if (m_nListTarget == kSequenceId) {
        const int row = SelectedRow(m_pSequence);
        const Sequence sequence = ShownSequence();
        if (row >= 0 && sequence && row < static_cast<int>(sequence->size())) {
            // The pointer refers to the stored list, so this erases the command from
            // m_arrSequences itself.
            sequence->erase(sequence->begin() + row);
            FillSequence(m_nShownInput);
            RefreshTrial();
            ShowPreview(false);
        }
        SetPending(false);
        // No entry is chosen for the user: another Remove takes only an entry chosen again.
        m_pSequence->setFocus(Qt::OtherFocusReason);
        m_pSequence->setCurrentRow(-1);
    }
    RefreshTrial();
}

// ---- Helpers ------------------------------------------------------------------------------------------

int CScriptPage::SelectedInputIndex() const
{
    const int index = m_pInput->currentIndex();
    // Typing into the edit part takes the selection away.
    if (index < 0 || m_pInput->currentText() != m_pInput->itemText(index))
        return -1;
    return index < static_cast<int>(m_arrInputStrings.size()) ? index : -1;
}

// Returns the stored sequence for an index and creates what is lacking; made reports whether
// anything was created. With one sequence stored, index 2 appends two. The index must not be
// negative, as the cast would turn it into a huge one, and the reference holds only until the
// array next changes its size.
CScriptPage::Sequence& CScriptPage::EnsureSequence(int index, bool& made)
{
    const auto at = static_cast<std::size_t>(index);
    made = false;
    // Sequences stay parallel to the input strings, also for a script that had fewer of them.
    while (m_arrSequences.size() <= at) {
        m_arrSequences.push_back(std::make_shared<CStringArray>());
        made = true;
    }
    if (!m_arrSequences[at]) {
        m_arrSequences[at] = std::make_shared<CStringArray>();
        made = true;
    }
    return m_arrSequences[at];
}

// Null means that no input string is shown or that it has no sequence yet. Otherwise the result
// shares the stored list, so changes through it are changes to the script.
CScriptPage::Sequence CScriptPage::ShownSequence() const
{
    if (m_nShownInput < 0 || static_cast<std::size_t>(m_nShownInput) >= m_arrSequences.size())
        return nullptr;
    return m_arrSequences[static_cast<std::size_t>(m_nShownInput)];
}

// Runs more than once, so both lists are emptied first. Names and rows keep the order of the
// string table, because a row number serves as index into all three.
void CScriptPage::FillCommands()
{
    m_arrCommandNames.clear();
    m_pCommands->clear();
    for (unsigned c = 0; c < strid::kScriptCommandCount; ++c) {
        CString name, syntax;
        CParse("\n").LoadTokens(strid::kScriptCommandFirst + c, name, syntax);
        m_arrCommandNames.push_back(name);
        m_pCommands->addItem(Cp1252ToQString(name));
    }
}

// A combo box makes the first item added to it current, so callers set the index they want
// afterwards.
void CScriptPage::FillInputStrings()
{
    m_bFilling = true;
    m_pInput->clear();
    for (const CString& input : m_arrInputStrings)
        m_pInput->addItem(Cp1252ToQString(input));
    m_bFilling = false;
}

void CScriptPage::FillSequence(int index)
{
    m_bFilling = true;
    m_pSequence->clear();
    // Has to be set before ShownSequence is called, which looks up the sequence by it.
    m_nShownInput = index;
    if (const Sequence sequence = ShownSequence()) {
        for (const CString& command : *sequence)
            m_pSequence->addItem(Cp1252ToQString(command));
    }
    m_bFilling = false;
}

// Selecting a row from code must not run EditSequenceEntry, which would mark the command pending
// again and move the focus.
void CScriptPage::SelectSequenceEntry(int row)
{
    if (row < 0 || row >= m_pSequence->count())
        return;
    m_bFilling = true;
    m_pSequence->setCurrentRow(row);
    m_bFilling = false;
}

void CScriptPage::SetOutput(const CString& output)
{
    // Kept beside the control because the handler of the trial line tests it to see whether a
    // preview is showing.
    m_strOutput = output;
    m_pOutput->setText(Cp1252ToQString(output));
}

// The page keeps its own flag because the sheet clears the modified state before OnApply can look
// at it.
void CScriptPage::SetPending(bool pending)
{
    m_bPending = pending;
    SetModified(pending);
}

// Selects what stands between the parentheses: in "Ab(1,2)" they are at 2 and 6, so the selection
// starts at 3 and is 3 long. Without an opening one the cursor just goes to the end.
void CScriptPage::SelectArguments(const QString& text)
{
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open < 0) {
        m_pCommand->setCursorPosition(static_cast<int>(text.size()));
        return;
    }
    qsizetype close = text.indexOf(QLatin1Char(')'));
    // A missing closing parenthesis gives -1, and the selection then runs to the end: "Ab(12" has
    // size 5, so 5 - 2 - 1 selects two characters.
    if (close < open)
        close = text.size();
    m_pCommand->setSelection(static_cast<int>(open + 1), static_cast<int>(close - open - 1));
}

void CScriptPage::FillTrialScript(CScript& script) const
{
    script.m_arrInputStrings = m_arrInputStrings;
    script.m_arrSequences = m_arrSequences;
    // Read from the controls and not from the fields, which follow only when UpdateData saves; the
    // trial thus reacts to each change at once.
    script.m_bRegisteredInputStrings = m_pRegistered->isChecked() ? TRUE : FALSE;
    script.m_strEndOfString = QStringToCp1252(m_pEndOfString->text());
}

void CScriptPage::RefreshTrial()
{
    if (m_pTry)
        m_pTry->Refresh();
}
