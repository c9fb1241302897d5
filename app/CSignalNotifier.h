// CSignalNotifier: SIGINT and SIGTERM taken through the event loop. The handler only writes the signal's
// number into a pipe (all it may do in a signal handler); a socket notifier on the pipe's other end
// hands it to the program between two events, so that the program can end as File > Exit ends it: the
// questions asked or, when nobody can be asked, unsaved work kept, ports drained and drivers written back.
// Only one notifier exists at a time; its destruction gives the signals their former handlers back.
//
// Threads: made and destroyed on the user-interface thread; the handler runs on any thread.
#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

class CSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit CSignalNotifier(QObject* parent = nullptr);
    ~CSignalNotifier() override;

    // The pipe and the handlers are in place.
    bool IsActive() const { return m_pNotifier != nullptr; }

signals:
    // SIGINT or SIGTERM arrived.
    void Signalled(int signal);

private:
    void OnReadable();

    int m_fds[2] = { -1, -1 };
    QSocketNotifier* m_pNotifier = nullptr;
    struct sigaction m_oldInt { };
    struct sigaction m_oldTerm { };
};
