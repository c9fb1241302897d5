// The engine's notifications as events of the window's thread.
#include "session/CNotifyBridge.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// One event type for every engine notification, registered once for the process.
QEvent::Type NotifyEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class CNotifyEvent : public QEvent {
public:
    CNotifyEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(NotifyEventType())
        , m_nMessage(message)
        , m_wParam(wParam)
        , m_lParam(lParam)
    {
    }
    unsigned m_nMessage;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

} // namespace

CNotifyBridge::CNotifyBridge(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
}

void CNotifyBridge::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Posting an event is thread-safe; Qt drops the events of a receiver that is deleted.
    if (m_bOpen.load())
        QCoreApplication::postEvent(this, new CNotifyEvent(message, wParam, lParam));
}

bool CNotifyBridge::event(QEvent* event)
{
    if (event->type() != NotifyEventType())
        return QObject::event(event);
    const auto* notify = static_cast<const CNotifyEvent*>(event);
    if (m_bOpen.load() && m_handler)
        m_handler(notify->m_nMessage, notify->m_wParam, notify->m_lParam);
    return true;
}
