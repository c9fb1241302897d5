// A window's drained close of its port, polled on the event loop.
#include "session/CPortCloser.h"

#include "comm/CComm.h"

CPortCloser::CPortCloser(CComm& comm, std::function<void(const QString&)> show, QObject* parent)
    : QObject(parent)
    , m_comm(comm)
    , m_show(std::move(show))
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
}

QString CPortCloser::FinishingText()
{
    return QStringLiteral("Finishing transmission\u2026");
}

bool CPortCloser::Close(std::function<void()> then)
{
    if (IsDraining()) {
        m_then = std::move(then);
        CutShort();
        return false;
    }
    if (!m_comm.BeginClose())
        return true;
    m_then = std::move(then);
    if (m_show)
        m_show(FinishingText());
    m_timer.start();
    return false;
}

void CPortCloser::CutShort()
{
    if (!IsDraining())
        return;
    // The next tick closes; never from inside the caller, which may be a close event of the window.
    m_comm.CutCloseShort();
}

void CPortCloser::Abandon()
{
    m_timer.stop();
    m_then = {};
}

void CPortCloser::Poll()
{
    if (!m_comm.PollClose())
        return;
    m_timer.stop();
    if (m_show)
        m_show(QString());
    // The continuation may close the window, and this object with it.
    if (auto then = std::exchange(m_then, {}))
        then();
}
