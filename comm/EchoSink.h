// Where the local echo of typed characters goes: the terminal window's screen.
//
// Threads: called on the window's thread, from OnChar.
#pragma once

#include "records/Types.h"

class IEchoSink {
public:
    virtual ~IEchoSink() = default;

    // Shows text as if it had been received.
    virtual void Echo(const CString& text) = 0;
};
