// Where the receive pipeline reports an error that cost a received string (a script command that
// raised the invalid-argument error) or a cell: the window shows it, the command-line tool prints it.
//
// Threads: called on the window's thread only, always after the handshake of the notification that
// met the error has been set. Several reports may follow one notification.
#pragma once

#include "records/Types.h"

class IPipelineErrorSink {
public:
    virtual ~IPipelineErrorSink() = default;

    virtual void ReportError(const CString& message) = 0;
};
