// Where the receive pipeline reports the count of received bytes (the main frame's status-bar pane 1,
// WM_USER + 1 in the Windows program).
//
// Threads: called on the window's thread only.
#pragma once

#include "records/Types.h"

class IPipelineProgress {
public:
    virtual ~IPipelineProgress() = default;

    virtual void ShowReceivedCount(DWORD totalBytes) = 0;
};
