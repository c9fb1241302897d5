// The document's modified flag as the receive pipeline sets it: a window that feeds a worksheet keeps
// its document unmodified, so that closing it asks nothing.
//
// Threads: called on the window's thread only.
#pragma once

#include "records/Types.h"

class IPipelineDocument {
public:
    virtual ~IPipelineDocument() = default;

    virtual void SetModifiedFlag(BOOL modified) = 0;
};
