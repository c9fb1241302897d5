// CNotifyBridge: the notification target of one engine on the Qt side. The engine's watch thread and
// file thread post to it; it queues each notification as an event of its own and hands it to its
// handler on the thread it lives in (the window's), in the order posted. Every engine of a window (the
// instrument's, the serial printer's, a terminal's) has its own bridge, so a notification always
// reaches the one that owns the engine that sent it, and is acknowledged through that engine's
// handshake.
//
// Errors: none; the handler must not throw (CPortSession catches at its edge).
//
// Threads: Post from any thread; the handler runs on the bridge's thread. The bridge must outlive the
// engine that posts to it (the engine's destruction joins its threads). After Close nothing more is
// queued or handled.
#pragma once

#include "comm/NotifyTarget.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>

class CNotifyBridge : public QObject, public INotifyTarget {
    Q_OBJECT
public:
    using Handler = std::function<void(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;

    explicit CNotifyBridge(Handler handler, QObject* parent = nullptr);

    // INotifyTarget: queues the notification for the bridge's thread.
    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // Takes no more notifications; those already queued are dropped.
    void Close() { m_bOpen.store(false); }

protected:
    bool event(QEvent* event) override;

private:
    Handler m_handler;
    std::atomic<bool> m_bOpen { true };
};
