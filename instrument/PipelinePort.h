// The port as the receive pipeline reads it: the last event, the waiting bytes and the handshake.
//
// Contract: a port that has posted a received-characters notification posts another one, after the
// handshake is set, for bytes that arrived after that notification was posted. The pipeline relies on
// this when it leaves bytes waiting so that a flood cannot hold the window's thread for ever.
//
// Threads: called on the window's thread only.
#pragma once

#include "records/Types.h"

class IPipelinePort {
public:
    virtual ~IPipelinePort() = default;

    // Low 16 bits of the event code of the last notification (2: characters received).
    virtual WORD GetLastEvent() const = 0;
    // Bytes waiting, clamped to 65535.
    virtual WORD GetInputCount() = 0;
    // Everything waiting, zero bytes included; may be more than GetInputCount reports.
    virtual CString ReadAvailable() = 0;
    // Lets the watch thread go on after a notification.
    virtual void SetHandshake() = 0;
};
