// The terminal page: its controls, the emulation list of string 1004 and the range checks.
#include "editors/CTerminalPage.h"

#include "editors/CDataExchange.h"
#include "res/Strings.h"
#include "script/CParse.h"
#include "session/Cp1252Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The page keeps no pointer to the box, so its object name, the id in decimal ("3029" for
// kLocalEchoId), is what ties it to the ids used in DoDataExchange.
QCheckBox* CheckBox(QWidget* parent, int id, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::number(id));
    return box;
}

QLineEdit* NumberEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setMaxLength(8);
    return edit;
}

} // namespace

CTerminalPage::CTerminalPage(QWidget* parent)
    : CPropertyPage(kDialogId, QStringLiteral("Terminal Settings"), parent)
{
    m_cbEmulation = new QComboBox(this);
    m_cbEmulation->setObjectName(QString::number(kEmulationId));
    // Only the five emulations can be chosen: a name typed into an edit part would be no emulation.
    m_cbEmulation->setEditable(false);
    auto* rows = NumberEdit(this, kRowsId);
    auto* columns = NumberEdit(this, kColumnsId);

    auto* form = new QFormLayout;
    const auto addRow = [this, form](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        // A label passed as a widget gets no buddy from addRow; without this call the & letters
        // would not move the focus to the field.
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow(QStringLiteral("&Terminal Emulation:"), m_cbEmulation);
    addRow(QStringLiteral("&Rows:"), rows);
    addRow(QStringLiteral("&Columns:"), columns);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(CheckBox(this, kLocalEchoId, QStringLiteral("Local &Echo")));
    layout->addWidget(CheckBox(this, kBlockCursorId, QStringLiteral("&Block Cursor")));
    layout->addWidget(CheckBox(this, kScrollBarId, QStringLiteral("&Scrollbar")));
    layout->addWidget(CheckBox(this, kReceiveCrLfId, QStringLiteral("&Receiving CR to CR/LF")));
    layout->addStretch(1);
}

// Fills the members, not the controls. OnInitDialog picks the emulation from m_nEmulation, so a
// load after it would leave the list on the earlier choice.
void CTerminalPage::LoadFrom(const CTerminalParameter& terminal)
{
    m_nColumns = terminal.m_nColumns;
    m_nRows = terminal.m_nRows;
    m_nEmulation = terminal.m_nEmulation;
    m_bReceiveCrLf = terminal.m_bReceiveCrLf;
    m_bLocalEcho = terminal.m_bLocalEcho;
    m_bBlockCursor = terminal.m_bBlockCursor;
    m_bScrollBar = terminal.m_bScrollBar;
}

// Copies the members, so what stands in the controls counts only once a saving exchange has run.
void CTerminalPage::WriteTo(CTerminalParameter& terminal) const
{
    terminal.m_nColumns = m_nColumns;
    terminal.m_nRows = m_nRows;
    terminal.m_nEmulation = m_nEmulation;
    terminal.m_bReceiveCrLf = m_bReceiveCrLf;
    terminal.m_bLocalEcho = m_bLocalEcho;
    terminal.m_bBlockCursor = m_bBlockCursor;
    terminal.m_bScrollBar = m_bScrollBar;
}

void CTerminalPage::DoDataExchange(CDataExchange& dx)
{
    dx.Int(kColumnsId, m_nColumns, kMinColumns, kMaxColumns);
    dx.Int(kRowsId, m_nRows, kMinRows, kMaxRows);
    dx.Check(kBlockCursorId, m_bBlockCursor);
    dx.Check(kLocalEchoId, m_bLocalEcho);
    dx.Check(kScrollBarId, m_bScrollBar);
    dx.Check(kReceiveCrLfId, m_bReceiveCrLf);
    // When loading, the list is left to OnInitDialog, which fills it and sets the choice. When
    // saving, an earlier failed field leaves the emulation as it was.
    if (dx.SaveAndValidate() && !dx.Failed()) {
        // A record whose emulation is none of the five opens without a choice; it keeps its value
        // until one is chosen.
        int index = -1;
        dx.CBIndex(kEmulationId, index);
        if (index >= 0)
            m_nEmulation = index;
    }
}

bool CTerminalPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CStringArray names;
    // A name's position in the string is the number stored as m_nEmulation, the first being 0, so
    // reordering the names would change what existing records mean.
    CParse("\n").LoadTokenArray(strid::kEmulationNames, names);
    m_cbEmulation->clear();
    for (const CString& name : names)
        m_cbEmulation->addItem(Cp1252ToQString(name));
    // Adding the first item to an empty box makes it current, so even "no choice" has to be set.
    // With five names, 2 selects the third and 7 gives -1, which leaves the 7 in m_nEmulation.
    m_cbEmulation->setCurrentIndex(
        m_nEmulation >= 0 && m_nEmulation < m_cbEmulation->count() ? m_nEmulation : -1);
    return true;
}
