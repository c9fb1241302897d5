// Where the receive pipeline appends text to the instrument window.
//
// Threads: called on the window's thread only.
#pragma once

#include "records/Types.h"

class IPipelineDisplay {
public:
    virtual ~IPipelineDisplay() = default;

    // Appends text at the very end of the window, without undo. The text is already in the form the
    // window shows (control characters as names or as raw bytes); it is never empty.
    virtual void AppendDisplayText(const CString& text) = 0;
};
