// Where the receive pipeline sends command-file lines: the engine's SendCommand, so that special
// commands in a line take effect.
//
// Threads: called on the window's thread only.
#pragma once

#include "records/Types.h"

class IPipelineCommandSender {
public:
    virtual ~IPipelineCommandSender() = default;

    virtual BOOL SendCommand(CString command) = 0;
};
