// The instrument's terminal settings page: its visible and hidden controls and the columns choice.
#include "editors/CSettingsPage.h"

#include "editors/CDataExchange.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The parent must already have a layout, as it is used without a check. The id in decimal becomes
// the object name. A button explicitly hidden here stays hidden when its parent is shown.
template <class Button> Button* AddButton(QWidget* parent, int id, const QString& text, bool shown = true)
{
    auto* button = new Button(text, parent);
    button->setObjectName(QString::number(id));
    parent->layout()->addWidget(button);
    button->setVisible(shown);
    return button;
}

} // namespace

// Controls that aren't offered to the user are still created and hidden, so each id used in
// DoDataExchange has its control.
CSettingsPage::CSettingsPage(QWidget* parent)
    : CPropertyPage(kDialogId, QStringLiteral("Terminal Settings"), parent)
{
    auto* mode = new QGroupBox(QStringLiteral("Terminal Mode"), this);
    // Constructed with the group box as parent, the layout installs itself there and belongs to
    // it; AddButton relies on that.
    new QVBoxLayout(mode);
    AddButton<QCheckBox>(mode, kLineWrapId, QStringLiteral("&Line wrapping"), false);
    AddButton<QCheckBox>(mode, kLocalEchoId, QStringLiteral("Local &Echo"), false);
    auto* crlf = new QGroupBox(QStringLiteral("CR -> CR/LF"), this);
    new QVBoxLayout(crlf);
    AddButton<QCheckBox>(crlf, kReceiveCrLfId, QStringLiteral("&Receiving"));
    AddButton<QCheckBox>(crlf, kTransmitCrLfId, QStringLiteral("&Transmitting"));
    auto* columns = new QGroupBox(QStringLiteral("Columns"), this);
    new QVBoxLayout(columns);
    auto* c80 = AddButton<QRadioButton>(columns, kColumns80Id, QStringLiteral("80"));
    auto* c132 = AddButton<QRadioButton>(columns, kColumns132Id, QStringLiteral("132"));
    // The order sets the meaning of m_nColumnsChoice: 0 is 80 columns and 1 is 132, as LoadFrom
    // and WriteTo assume.
    AddRadioGroup(kColumns80Id, { c80, c132 });
    // Hides both radio buttons with their group, although each was added as shown.
    columns->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mode);
    layout->addWidget(crlf);
    layout->addWidget(columns);
    auto* show = new QCheckBox(QStringLiteral("Show Control Characters"), this);
    show->setObjectName(QString::number(kShowControlCharsId));
    layout->addWidget(show);
    layout->addStretch(1);
}

// Fills the fields only; the controls aren't touched here.
void CSettingsPage::LoadFrom(const CTerminalParameter& terminal)
{
    // Every width other than 80 counts as the second choice: a stored 100 gives 1, which WriteTo
    // turns into 132.
    m_nColumnsChoice = terminal.m_nColumns == 80 ? 0 : 1;
    m_bReceiveCrLf = terminal.m_bReceiveCrLf;
    m_bTransmitCrLf = terminal.m_bTransmitCrLf;
    m_bLocalEcho = terminal.m_bLocalEcho;
    m_bLineWrap = terminal.m_bLineWrap;
    m_bShowControlChars = terminal.m_bShowControlChars;
}

// Reads the fields, not the controls, so edits must have been transferred to the fields before
// this call.
void CSettingsPage::WriteTo(CTerminalParameter& terminal) const
{
    // Zero or a negative choice gives 80, so an unset selection falls back to that width.
    terminal.m_nColumns = m_nColumnsChoice > 0 ? 132 : 80;
    terminal.m_bReceiveCrLf = m_bReceiveCrLf;
    terminal.m_bTransmitCrLf = m_bTransmitCrLf;
    terminal.m_bLocalEcho = m_bLocalEcho;
    terminal.m_bLineWrap = m_bLineWrap;
    terminal.m_bShowControlChars = m_bShowControlChars;
}

void CSettingsPage::DoDataExchange(CDataExchange& dx)
{
    // The pair of radio buttons is exchanged as one index under the id of its first button, the id
    // it was registered with in the constructor.
    dx.Radio(kColumns80Id, m_nColumnsChoice);
    dx.Check(kReceiveCrLfId, m_bReceiveCrLf);
    dx.Check(kTransmitCrLfId, m_bTransmitCrLf);
    dx.Check(kLocalEchoId, m_bLocalEcho);
    dx.Check(kLineWrapId, m_bLineWrap);
    dx.Check(kShowControlCharsId, m_bShowControlChars);
}
