// The client interface through which the watch thread and the file thread tell the owning window about
// serial events, transmission progress and the end of a transmission.
//
// Threads: Post is called from the watch thread and from the file thread of the engine, never from the
// window's own thread alone, so an implementation must be thread-safe (the Qt side posts an event to its
// window and returns at once). Post must not throw and must not call back into the engine.
#pragma once

#include <cstdint>

// Message ids. Their external names are the registered message names of the Windows program.
inline constexpr unsigned kComMessage = 1;
inline constexpr unsigned kEndOfTransmission = 2;
inline constexpr unsigned kSendProgress = 3;

inline constexpr const char* kComMessageName = "Orvanel.ComMessage";
inline constexpr const char* kEndOfTransmissionName = "Orvanel.EndOfTransmission";
inline constexpr const char* kSendProgressName = "Orvanel.SendProgress";

// lParam of kComMessage. A window runs its receive routine when bit 4 (kComRxChar) is set and sets the
// engine's handshake after every kComMessage, whatever its lParam.
inline constexpr std::intptr_t kComCts = 1;
inline constexpr std::intptr_t kComDsr = 2;
inline constexpr std::intptr_t kComLineError = 3;
inline constexpr std::intptr_t kComRxChar = 4;
// The device went away (USB converter unplugged, pty master closed). Posted once per open; the window
// shows "connection lost", sets the handshake, and may close the port and configure it again later.
inline constexpr std::intptr_t kComConnectionLost = 8;

// Event codes that GetLastEvent returns after the matching notification was posted.
inline constexpr int kEventRxChar = 2;
inline constexpr int kEventCts = 3;
inline constexpr int kEventDsr = 4;
inline constexpr int kEventLineError = 1005;
inline constexpr int kEventConnectionLost = 1006;

class INotifyTarget {
public:
    virtual ~INotifyTarget() = default;

    // kComMessage: wParam is the engine's port handle (its file descriptor), lParam one of kCom* above.
    // kSendProgress: wParam bytes sent so far, lParam the length of the file (-1 for a stream).
    // kEndOfTransmission: both 0.
    virtual void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};
