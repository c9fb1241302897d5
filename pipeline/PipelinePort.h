// The port as the receive pipeline reads it: the last event, the waiting bytes and the handshake.
//
// Contract: a port that has posted a received-characters notification posts another one, after the
// handshake is set, for bytes that arrived after that notification was posted.
//
// Threads: called on the window's thread only.
#pragma once

#include "comm/ByteArrival.h"
#include "records/Types.h"

class IPipelinePort {
public:
    virtual ~IPipelinePort() = default;

    // Low 16 bits of the event code of the last notification (2: characters received).
    virtual WORD GetLastEvent() const = 0;
    // Bytes waiting, clamped to 65535.
    virtual WORD GetInputCount() = 0;
    // What is waiting, zero bytes included, in the order received; a port may cap one read (the
    // pipeline reads again while GetInputCount is not 0).
    virtual CString ReadAvailable() = 0;
    // Lets the watch thread go on after a notification.
    virtual void SetHandshake() = 0;
    // When the bytes of the last ReadAvailable arrived; empty when the port does not note it (the bytes
    // then count as arriving when they were read).
    virtual const ByteArrivals& LastArrivals() const
    {
        static const ByteArrivals none;
        return none;
    }
};
