// CCaptureOutput: what `vantrix-cli capture` prints. The window's text goes to standard output as the
// bytes the window shows, flushed as it is appended; errors go to standard error.
//
// Threads: the capture loop's thread only.
#pragma once

#include "instrument/PipelineDisplay.h"
#include "instrument/PipelineErrorSink.h"

#include <cstddef>

namespace cli {

class CCaptureOutput : public IPipelineDisplay, public IPipelineErrorSink {
public:
    explicit CCaptureOutput(int fd = 1)
        : m_fd(fd)
    {
    }

    void AppendDisplayText(const CString& text) override;
    void ReportError(const CString& message) override;

    // Standard output failed (a closed pipe, a full disk); nothing more is written to it.
    bool Failed() const { return m_bFailed; }
    std::size_t ErrorCount() const { return m_nErrors; }

private:
    int m_fd;
    bool m_bFailed = false;
    std::size_t m_nErrors = 0;
};

} // namespace cli
