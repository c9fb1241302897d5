// The two bars in one panel, filled from the engine's results.
#include "session/CConnectionPanel.h"

#include "comm/CComm.h"
#include "comm/LineSettingsText.h"
#include "records/CCommParameter.h"
#include "session/Cp1252Text.h"
#include "session/SystemText.h"

#include <QVBoxLayout>

// Stacks the connection bar over the message bar and translates the port's results into both.
// ShowConfigureResult is the main path: it fills the connection labels, sets the state and then
// posts warnings or the error. Messages belong to a state, so SetState clears them when the state
// changes, and a message for a new state has to be added after it. Changes of the message bar are
// passed on as heightChanged, so that the owner can ask HeightFor again.
CConnectionPanel::CConnectionPanel(QWidget* parent)
    : QWidget(parent)
    , m_pBar(new CConnectionBar(this))
    , m_pMessages(new CMessageBar(this))
{
    setObjectName(QStringLiteral("ConnectionPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pBar);
    layout->addWidget(m_pMessages);
    connect(m_pMessages, &CMessageBar::changed, this, [this] { emit heightChanged(); });
}

void CConnectionPanel::SetState(ConnectionState state)
{
    // Setting the same state again keeps the message that is showing.
    if (state != m_pBar->State())
        m_pMessages->Clear();
    m_pBar->SetState(state);
}

void CConnectionPanel::ShowConnection(const CCommParameter& parameter, const std::string& devicePath)
{
    m_pBar->SetConnection(Cp1252ToQString(parameter.m_strConnector), SystemToQString(devicePath),
        QString::fromStdString(LineSettingsText(parameter)));
}

void CConnectionPanel::ShowConfigureResult(const CComm& comm, const CCommParameter& parameter)
{
    // A converter that is not plugged in resolved to nothing; the path of an earlier open would mislead.
    ShowConnection(parameter, comm.IsOpen() || !comm.UsesFtdi() ? comm.GetDevicePath() : std::string());
    // Cleared here as well because SetState clears only on a change: a second Configure that ends
    // in the same state would otherwise keep the old warnings.
    m_pMessages->Clear();
    if (comm.IsOpen()) {
        SetState(ConnectionState::Connected);
        for (const std::string& warning : comm.ConnectWarnings())
            m_pMessages->AddMessage(CMessageBar::Kind::Warning, SystemToQString(warning));
        return;
    }
    // The state goes first; a change of state after ShowMessage would wipe the error.
    SetState(comm.LastError() == CommError::Settings ? ConnectionState::SettingsRefused
                                                     : ConnectionState::Disconnected);
    m_pMessages->ShowMessage(CMessageBar::Kind::Error, SystemToQString(comm.LastErrorText()));
}

// The layout can answer for a width only if something in it has a height that depends on width;
// otherwise the size hint serves for every width.
int CConnectionPanel::HeightFor(int width) const
{
    if (QLayout* l = layout(); l && l->hasHeightForWidth())
        return l->totalHeightForWidth(width);
    return sizeHint().height();
}
