// IPortSessionClient: what a port session asks of the window it serves: the received bytes taken (the
// instrument window's receive pipeline, the terminal control, the printer job), and the window's own
// state kept in step with the connection. Everything else a window does on a port (connecting, the
// drained close, waiting for the device, Send File, function keys) the session does itself.
//
// Threads: every call comes on the window's thread, from the event loop, never from inside a call of
// the window into the session except where named.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

class QPrinter;

class IPortSessionClient {
public:
    virtual ~IPortSessionClient() = default;

    // A notification of the engine (Orvanel.ComMessage): take what it announces and set the engine's
    // handshake, whatever happens (the session sets it too when this throws).
    virtual void OnComMessage(std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // Bytes the engine still holds that the window has not taken, and one more turn of taking them: a
    // flood goes in slices, one per turn of the event loop, so the window keeps painting and answering.
    virtual std::size_t WaitingBytes() = 0;
    virtual void ReceiveWaiting() = 0;
    // A notification is being handled further up the stack (its command line opened a dialog): the rest
    // waits for it.
    virtual bool IsReceiving() const { return false; }

    // The port was opened (connect) or opened again after the device came back (reconnected); with
    // `confirmed` false no USB serial number tells that the device that came back is the one that went.
    virtual void OnConnected(bool reconnected, bool confirmed)
    {
        (void)reconnected;
        (void)confirmed;
    }
    // The connection changed by itself: lost, waited for, or back (the session's IsOpen and
    // IsWaitingForDevice tell which). Not called for what the window asked for itself.
    virtual void OnConnectionChanged() { }

    // The window's part of the commands the session carries out: its sheet of Options, run on the closed
    // port (the window opens it again), the keyboard focus back to the window after a function key, and
    // what Print and Print Preview print (false when the printer stopped).
    virtual void EditOptions() { }
    virtual void FocusWindow() { }
    virtual bool PrintTo(QPrinter& printer)
    {
        (void)printer;
        return false;
    }
    virtual QString DocumentName() const { return {}; }
};
