// The port session's connection: connecting, the drained close, a device that went away, waited for and
// back.
#include "records/CCommParameter.h"
#include "session/CConnectionPanel.h"
#include "session/CPortSession.h"
#include "session/CSharedAppState.h"
#include "session/IFrameServices.h"
#include "session/PortSessionClient.h"
#include "session/SystemText.h"

#include <QDateTime>

#include <algorithm>

namespace {

QString Now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

QString CPortSession::ReadDriver(const QString& consequence)
{
    const QString problem = m_driver.Read();
    if (!problem.isEmpty() && m_pPanel)
        m_pPanel->ShowMessage(CMessageBar::Kind::Error, problem + consequence);
    return problem;
}

BOOL CPortSession::Connect()
{
    m_reconnector.Cancel();
    m_bConnectionLost = false;
    return AfterConfigure(m_comm.Configure(m_parameter));
}

BOOL CPortSession::SetupTerminal()
{
    m_reconnector.Cancel();
    m_bConnectionLost = false;
    return AfterConfigure(m_comm.SetupTerminal(m_parameter, m_terminal));
}

BOOL CPortSession::AfterConfigure(BOOL configured)
{
    m_strFileFailure.clear();
    // Connected with what it warns of, or closed and why (device missing, busy, permission denied,
    // settings refused), with the next step.
    if (m_pPanel) {
        m_pPanel->ShowConfigureResult(m_comm, m_parameter);
        // A driver that could not be read is named first: it may be why the port is not the right one.
        if (!configured && !m_driver.Problem().isEmpty())
            m_pPanel->ShowMessage(CMessageBar::Kind::Error,
                m_driver.Problem() + QLatin1Char('\n') + SystemToQString(m_comm.LastErrorText()));
    }
    if (configured) {
        m_reconnector.Remember(m_comm.GetDevicePath());
        if (m_pClient)
            m_pClient->OnConnected(false, true);
    }
    return configured;
}

void CPortSession::Disconnect(std::function<void()> then)
{
    // Whatever a lost device left unread goes with the port that is closed here; a window that waits for
    // its device stops waiting.
    m_bConnectionLost = false;
    m_reconnector.Cancel();
    auto disconnected = [this, then = std::move(then)] {
        if (m_pPanel)
            m_pPanel->SetState(ConnectionState::Disconnected);
        if (then)
            then();
    };
    // The state follows once what the line took has gone; a second Disconnect cuts the wait short.
    if (m_closer.Close(disconnected))
        disconnected();
}

void CPortSession::TakeWaiting()
{
    // What the device sent before the port closes is shown first: closing purges what waits. As much as
    // waits now, no more (a flood goes on arriving), and not past a window that takes nothing now (a
    // command file's delay holds it).
    if (!m_pClient)
        return;
    std::size_t left = m_pClient->WaitingBytes();
    while (left > 0 && m_comm.IsOpen() && !m_pClient->IsReceiving()) {
        const std::size_t before = m_pClient->WaitingBytes();
        m_pClient->ReceiveWaiting();
        const std::size_t after = m_pClient->WaitingBytes();
        if (after >= before)
            break;
        left -= std::min(left, before - after);
    }
}

void CPortSession::WithClosedPort(std::function<void()> work)
{
    auto onClosedPort = [this, work = std::move(work)] {
        if (m_comm.IsOpen())
            m_comm.SetPortOpen(FALSE);
        // A device that went away before is the past once the port is opened again; and it does not
        // come back behind the work's back.
        m_bConnectionLost = false;
        m_reconnector.Cancel();
        work();
    };
    TakeWaiting();
    if (m_comm.IsOpen() || m_closer.IsDraining()) {
        if (!m_closer.Close(onClosedPort))
            return;
    }
    onClosedPort();
}

bool CPortSession::FinishTransmission(std::function<void()> closeAgain)
{
    if (!m_comm.IsOpen() && !m_closer.IsDraining())
        return true;
    return m_closer.Close(std::move(closeAgain));
}

void CPortSession::ShowClosing(const QString& text)
{
    if (!m_pPanel) {
        if (!text.isEmpty())
            m_frame.SetPaneText(IFrameServices::kMessagePane, text);
        return;
    }
    if (!text.isEmpty())
        m_pPanel->ShowMessage(CMessageBar::Kind::Information, text);
    else
        m_pPanel->Messages()->RemoveMessage(CPortCloser::FinishingText());
}

void CPortSession::OnConnectionLost()
{
    m_bConnectionLost = false;
    const QString device = SystemToQString(m_comm.GetDevicePath());
    const QString time = Now();
    m_comm.SetPortOpen(FALSE);
    if (!m_pPanel) {
        if (m_pClient)
            m_pClient->OnConnectionChanged();
        return;
    }
    QString noWait;
    if (m_app.GetProfileInt("Settings", "Reconnect", 1) != 0) {
        // The window stays as it is, connected in all but the port, and goes on where it left off.
        if (m_reconnector.Wait()) {
            m_pPanel->SetState(ConnectionState::WaitingForDevice);
            m_pPanel->ShowMessage(CMessageBar::Kind::Information,
                QStringLiteral("%1 went away at %2. The window connects again when the device comes back.")
                    .arg(device, time));
            ShowFileFailure();
            if (m_pClient)
                m_pClient->OnConnectionChanged();
            return;
        }
        noWait = QStringLiteral("\n") + m_reconnector.Error();
    }
    m_pPanel->SetState(ConnectionState::ConnectionLost);
    m_pPanel->ShowMessage(CMessageBar::Kind::Error,
        QStringLiteral("Connection lost: %1 went away at %2. %3").arg(device, time, m_strReopenStep)
            + noWait);
    ShowFileFailure();
    if (m_pClient)
        m_pClient->OnConnectionChanged();
}

void CPortSession::ShowFileFailure()
{
    // A file that the device's going away cut short is said after it, whichever came first.
    if (!m_strFileFailure.isEmpty())
        m_pPanel->AddMessage(CMessageBar::Kind::Error, m_strFileFailure);
}

bool CPortSession::Reconnect(const std::string& devicePath)
{
    if (m_bShutDown)
        return false;
    if (!m_comm.Configure(m_parameter, devicePath)) {
        // Still waiting; the reason stays in view until the next attempt.
        m_pPanel->ShowConnection(m_parameter, devicePath);
        m_pPanel->ShowMessage(CMessageBar::Kind::Warning,
            QStringLiteral("The device came back but did not open: %1")
                .arg(SystemToQString(m_comm.LastErrorText())));
        return false;
    }
    m_reconnector.Cancel();
    // Only a USB serial number tells one instrument from another of the same model; a by-id name or a
    // path is what any such device plugged in there gets.
    const bool confirmed = !m_reconnector.Known().usbSerial.empty();
    if (m_pClient)
        m_pClient->OnConnected(true, confirmed);
    m_pPanel->ShowConfigureResult(m_comm, m_parameter);
    if (confirmed) {
        m_pPanel->AddMessage(CMessageBar::Kind::Information, QStringLiteral("Reconnected at %1.").arg(Now()));
    } else {
        m_pPanel->AddMessage(CMessageBar::Kind::Warning, UnconfirmedReconnectText(Now()));
    }
    if (m_pClient)
        m_pClient->OnConnectionChanged();
    return true;
}

QString CPortSession::UnconfirmedReconnectText(const QString& time)
{
    return QStringLiteral(
        "Reconnected at %1. The window reconnected to a device with the same name; no serial "
        "number confirms it is the same instrument.")
        .arg(time);
}
