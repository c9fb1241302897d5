// The trial group: the line edit, the table of steps and the row of cells.
#include "editors/CScriptTryGroup.h"

#include "script/CParse.h"
#include "script/CScript.h"
#include "session/Cp1252Text.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Encodes raw bytes before conversion, the reverse of the Decode in Refresh, so a control
// character in a received string, an output or the end character shows up as text such as <CR>.
// Command texts, errors and cells are displayed without this step.
QString Notation(const CString& raw)
{
    return Cp1252ToQString(CParse::Encode(raw));
}

// The flags leave out Qt::ItemIsEditable, so a cell can be selected but not typed into. The caller
// hands the new item to a table with setItem, which takes ownership of it.
QTableWidgetItem* Item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// Stores `fill` without calling it: the closing Show() draws the empty state from a default
// m_trial. The callback first runs at a text change or an outside call of Refresh, so the owner
// may still be building its own controls when it creates this group.
CScriptTryGroup::CScriptTryGroup(std::function<void(CScript&)> fill, QWidget* parent)
    : QGroupBox(QStringLiteral("Try a received line"), parent)
    , m_fill(std::move(fill))
{
    m_pLine = new QLineEdit(this);
    m_pLine->setObjectName(QStringLiteral("tryLine"));
    m_pLine->setPlaceholderText(QStringLiteral("S<SPC><SPC>12.5<HT>g<CR>"));
    auto* label = new QLabel(QStringLiteral("Received &line:"), this);
    label->setBuddy(m_pLine);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("tryStatus"));
    m_pStatus->setWordWrap(true);

    m_pSteps = new QTableWidget(0, 2, this);
    m_pSteps->setObjectName(QStringLiteral("trySteps"));
    m_pSteps->setAccessibleName(QStringLiteral("Steps"));
    m_pSteps->setHorizontalHeaderLabels({ QStringLiteral("Command"), QStringLiteral("Output string") });
    m_pSteps->horizontalHeader()->setStretchLastSection(true);
    m_pSteps->verticalHeader()->setVisible(false);
    m_pSteps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The header and a few steps stay in view at any size the sheet opens at.
    m_pSteps->setMinimumHeight(m_pSteps->horizontalHeader()->sizeHint().height()
        + 3 * m_pSteps->verticalHeader()->defaultSectionSize() + 2 * m_pSteps->frameWidth());
    m_pCells = new QTableWidget(1, 0, this);
    m_pCells->setObjectName(QStringLiteral("tryCells"));
    m_pCells->setAccessibleName(QStringLiteral("Cells"));
    m_pCells->verticalHeader()->setVisible(false);
    m_pCells->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Exactly its header and its one row, with room for the scroll bar that many cells bring; the
    // header is measured with a column in it, as it stands once cells are shown.
    m_pCells->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The fixed height below fits the single row exactly, so there is nothing to scroll to
    // vertically.
    m_pCells->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pCells->setColumnCount(1);
    m_pCells->setFixedHeight(m_pCells->horizontalHeader()->sizeHint().height() + m_pCells->rowHeight(0)
        + m_pCells->horizontalScrollBar()->sizeHint().height() + 2 * m_pCells->frameWidth());
    m_pCells->setColumnCount(0);
    auto* cellsLabel = new QLabel(QStringLiteral("Cells:"), this);
    cellsLabel->setBuddy(m_pCells);

    auto* form = new QFormLayout;
    form->addRow(label, m_pLine);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pStatus);
    // The stretch factor gives spare height to the steps, since the cells table has a fixed
    // height.
    layout->addWidget(m_pSteps, 1);
    layout->addWidget(cellsLabel);
    layout->addWidget(m_pCells);

    // Only a change of the line's text triggers this. After a change to the sequences or flags
    // that `fill` reads, Refresh has to be called from outside.
    connect(m_pLine, &QLineEdit::textChanged, this, [this] { Refresh(); });
    Show();
}

// Starts from a new script each time, so nothing carries over from the previous run. m_trial must
// be replaced before Show(), which draws from it and from the line edit.
void CScriptTryGroup::Refresh()
{
    CScript script;
    m_fill(script);
    // Decoding comes after the conversion to code page 1252, so the trial gets real control
    // characters: the four typed characters <CR> become one.
    m_trial = TryReceivedLine(script, CParse::Decode(QStringToCp1252(m_pLine->text())));
    Show();
}

void CScriptTryGroup::Show()
{
    // Dropping all rows and columns deletes the items of the previous run; the header labels of
    // the steps table stay. When no input string is selected, the steps table remains empty.
    m_pSteps->setRowCount(0);
    m_pCells->setColumnCount(0);
    const ScriptTrial& t = m_trial;
    QString status;
    // The order of these tests matters: an empty line is handled first, so the default trial of a
    // new group is never reported as a missing tick or a failed match.
    if (m_pLine->text().isEmpty()) {
        status = QStringLiteral("Type or paste a line as the instrument sends it, in control-code notation.");
    } else if (!t.registered) {
        status = QStringLiteral("Registered Input Strings is not ticked: the window shows every line as it "
                                "arrives.");
    } else if (t.inputIndex < 0) {
        // Decoded again because text that isn't empty can still decode to nothing, in which case
        // there is no first character to name.
        const CString line = CParse::Decode(QStringToCp1252(m_pLine->text()));
        status = line.empty()
            ? QStringLiteral("The line holds no character once decoded: the window shows "
                             "nothing of it.")
            : QStringLiteral("No input string matches: none begins with %1, the line's first "
                             "character, so the window shows nothing of this line.")
                  .arg(Notation(line.substr(0, 1)));
    } else {
        // inputIndex counts from 0 and the text from 1, so index 0 reads "Input string 1". The
        // number is filled in first; as it holds only digits, it can't add a placeholder that the
        // second arg would replace.
        status = QStringLiteral("Input string %1 is selected; the string ends at %2.")
                     .arg(t.inputIndex + 1)
                     .arg(Notation(CString(1, t.chEnd)));
        if (!t.ended)
            status += QStringLiteral(" The line does not hold that character yet: the window is still "
                                     "waiting for it.");
    }
    if (!t.error.empty())
        status += QStringLiteral(" The window loses this string.");
    m_pStatus->setText(status);

    if (t.registered && t.inputIndex >= 0) {
        const auto addRow = [this](const QString& command, const QString& output) {
            const int row = m_pSteps->rowCount();
            m_pSteps->insertRow(row);
            m_pSteps->setItem(row, 0, Item(command));
            m_pSteps->setItem(row, 1, Item(output));
        };
        // The received text comes before any command's output, so each step can be compared with
        // the row above it.
        addRow(QStringLiteral("(received)"), Notation(t.received));
        // A step shows either its output or its error. With two commands that succeed and an error
        // in the overall result, the table gets four rows; if the second command itself fails,
        // three, as its row already holds the error.
        for (const ScriptTrialStep& step : t.steps)
            addRow(Cp1252ToQString(step.command),
                step.error.empty() ? Notation(step.output) : Cp1252ToQString(step.error));
        // An error that no step shows (no sequence, an empty result) gets a row of its own.
        if (!t.error.empty() && (t.steps.empty() || t.steps.back().error.empty()))
            addRow(QString(), Cp1252ToQString(t.error));
    }
    // Set outside the condition above, so the column count follows the trial's cells alone, and no
    // cells leaves no columns. The items go into the one row made in the constructor.
    m_pCells->setColumnCount(static_cast<int>(t.cells.size()));
    for (std::size_t i = 0; i < t.cells.size(); ++i)
        m_pCells->setItem(0, static_cast<int>(i), Item(Cp1252ToQString(t.cells[i])));
}
