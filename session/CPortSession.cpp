// The port session: the engine and its bridge, creation and shutdown, the notifications and the slices
// of a flood.
#include "session/CPortSession.h"

#include "records/CCommParameter.h"
#include "records/CTerminalParameter.h"
#include "res/Strings.h"
#include "session/CConnectionPanel.h"
#include "session/CSharedAppState.h"
#include "session/Cp1252Text.h"
#include "session/IFrameServices.h"
#include "session/PortSessionClient.h"

#include <QMetaObject>

CPortSession::CPortSession(CSharedAppState& app, IFrameServices& frame, CCommParameter& parameter,
    CTerminalParameter& terminal, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_frame(frame)
    , m_parameter(parameter)
    , m_terminal(terminal)
    , m_bridge([this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        OnNotify(message, wParam, lParam);
    })
    , m_closer(
          m_comm, [this](const QString& text) { ShowClosing(text); }, nullptr)
    , m_reconnector(m_app.DeviceMonitor(), [this](const std::string& path) { return Reconnect(path); })
{
    // A line that takes nothing sends no progress: the figures go on from the clock.
    m_progressTimer.setInterval(1000);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { ShowTransfer(); });
}

CPortSession::~CPortSession()
{
    m_closer.Abandon();
    m_reconnector.Cancel();
    m_bridge.Close();
}

void CPortSession::AttachPanel(CConnectionPanel* panel, QString reopenStep)
{
    m_pPanel = panel;
    m_strReopenStep = std::move(reopenStep);
}

BOOL CPortSession::Create(ITerminalControl* control)
{
    const BOOL created = control ? m_comm.Create(&m_bridge, control) : m_comm.Create(&m_bridge);
    m_comm.SetPortMap(m_app.GetPortMap());
    m_comm.SetTerminal(&m_terminal);
    m_comm.SetCommandFile(&m_app.m_fileCommand);
    m_comm.SetTransmitStatus(this);
    m_comm.SetSerialNumberSource(this);
    if (m_pPanel)
        m_pPanel->ShowConnection(
            m_parameter, CComm::DevicePathFor(m_parameter.m_strConnector, m_app.GetPortMap()));
    return created;
}

void CPortSession::Shutdown()
{
    if (m_bShutDown)
        return;
    m_bShutDown = true;
    m_reconnector.Cancel();
    m_closer.Abandon();
    m_comm.StopTransmission();
    m_comm.SetPortOpen(FALSE);
    m_comm.JoinFileThread();
    m_bridge.Close();
    if (m_pKeys)
        m_frame.ShowFunctionKeyBar(FALSE);
    // A file cut off by the close sends no end of transmission any more. What the window said in the
    // status bar goes with it; what the frame or another window wrote since stays.
    if (m_progress.IsActive())
        HideProgress();
    if (!m_strPaneText.isEmpty() && m_frame.GetPaneText(IFrameServices::kMessagePane) == m_strPaneText)
        SetMessagePane(StringTableText(strid::kIdleMessage));
    if (!m_strTimeText.isEmpty() && m_frame.GetPaneText(IFrameServices::kTimePane) == m_strTimeText)
        m_frame.SetPaneText(IFrameServices::kTimePane, QString());
    m_strTimeText.clear();
}

// ---- Notifications ---------------------------------------------------------------------------------

void CPortSession::OnNotify(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // No exception may leave an event handler, and the watch thread must always go on.
    try {
        switch (message) {
        case kComMessage:
            if (m_bShutDown || !m_pClient) {
                m_comm.m_hHandshake.Set();
                return;
            }
            m_pClient->OnComMessage(wParam, lParam);
            // The port is closed only once everything the device sent before it went has been taken.
            if (lParam == kComConnectionLost)
                m_bConnectionLost = true;
            ScheduleDrain();
            break;
        case kSendProgress:
            m_progress.Update(wParam, lParam, CSendProgress::Clock::now());
            m_comm.OnSendProgress(wParam, lParam);
            break;
        case kEndOfTransmission:
            m_bTransmitting = FALSE;
            // What the engine says at the end is its own again (the idle prompt).
            m_progress.Stop();
            m_comm.OnEndOfTransmission();
            ReportTransferEnd();
            break;
        default:
            break;
        }
    } catch (...) {
        if (message == kComMessage)
            m_comm.m_hHandshake.Set();
    }
}

void CPortSession::ScheduleDrain()
{
    // A receive under way (its command line opened a dialog) schedules the rest when it ends.
    if (m_bDrainPosted || m_bShutDown || !m_comm.IsOpen() || !m_pClient || m_pClient->IsReceiving())
        return;
    if (m_pClient->WaitingBytes() == 0) {
        if (m_bConnectionLost)
            OnConnectionLost();
        return;
    }
    m_bDrainPosted = true;
    // Queued behind what waits already (paint, input, timers), so the window stays responsive.
    QMetaObject::invokeMethod(
        this, [this] { OnDrain(); }, Qt::QueuedConnection);
}

void CPortSession::OnDrain()
{
    m_bDrainPosted = false;
    if (m_bShutDown || !m_comm.IsOpen())
        return;
    m_pClient->ReceiveWaiting();
    ScheduleDrain();
}
