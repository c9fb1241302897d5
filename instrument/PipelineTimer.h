// A one-shot timer on the window's thread, through which the receive pipeline waits out the delay
// lines of a command file without blocking the window (a QTimer in the window, the capture's loop in
// the command-line tool).
//
// Threads: StartTimer is called on the window's thread, and the callback must run there too.
#pragma once

#include <functional>

class IPipelineTimer {
public:
    virtual ~IPipelineTimer() = default;

    // Calls `callback` once, `milliseconds` from now, from the window's event loop. Timers started
    // for the same moment run in the order they were started. The callback does not throw.
    virtual void StartTimer(unsigned long milliseconds, std::function<void()> callback) = 0;
};
