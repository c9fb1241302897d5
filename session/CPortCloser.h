// CPortCloser: a window's close of its port that lets what the line took go out first, without blocking
// the window: the engine's drain (CComm::BeginClose / PollClose) polled on a timer of the event loop,
// "Finishing transmission…" shown while it runs, and what the window does next once the port is closed.
// A second close request cuts the wait short, and so does Stop Transmission (through the engine).
//
// Errors: none; the engine purges what is left when the wait ends.
// Threads: the window's thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class CComm;

class CPortCloser : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 20;

    // `show` gets the text to show while the drain runs, then an empty text when it has ended.
    CPortCloser(CComm& comm, std::function<void(const QString&)> show, QObject* parent);

    // The text shown while a close waits for the output.
    static QString FinishingText();

    // Closes the port. True when it is closed on return (nothing was queued, the driver cannot tell, or
    // it was closed already): `then` is not called, the caller goes on. False while the output drains:
    // `then` runs from the event loop once the port is closed. A call during a drain cuts it short, and
    // its `then` takes the place of the first call's.
    bool Close(std::function<void()> then);
    bool IsDraining() const { return m_timer.isActive(); }
    void CutShort();
    // The window is going away (its port closes at once): no continuation runs any more.
    void Abandon();

private:
    void Poll();

    CComm& m_comm;
    std::function<void(const QString&)> m_show;
    std::function<void()> m_then;
    QTimer m_timer;
};
