// CCaptureOutput: what `vantrix-cli capture` prints. The window's text goes to standard output as the
// bytes the window shows; errors go to standard error. Texts appended while one notification is
// handled are written together when it is done (Flush), so a reader sees every line as soon as the
// bytes behind it were handled, without a system call per line.
//
// Threads: the capture loop's thread only.
#pragma once

#include "records/Types.h"

#include <cerrno>
#include <cstddef>

namespace cli {

class CCaptureOutput {
public:
    explicit CCaptureOutput(int fd = 1)
        : m_fd(fd)
    {
    }

    // The window's text, printed as it is; an error, printed on standard error at once.
    void AppendDisplayText(const CString& text);
    void ReportError(const CString& message);
    // Writes what was appended since the last flush.
    void Flush();

    // Standard output failed (a closed pipe, a full disk); nothing more is written to it.
    bool Failed() const { return m_bFailed; }
    // The failure was the reader going away (EPIPE: `capture | head -1`): an end as if stopped, not a
    // loss. Otherwise the errno of the failed write.
    bool ReaderGone() const { return m_bFailed && m_nError == EPIPE; }
    int Error() const { return m_nError; }
    std::size_t ErrorCount() const { return m_nErrors; }

private:
    // Above this much waiting text the write does not wait for the end of the notification.
    static constexpr std::size_t kFlushAt = 64 * 1024;

    int m_fd;
    CString m_strPending;
    bool m_bFailed = false;
    int m_nError = 0;
    std::size_t m_nErrors = 0;
};

} // namespace cli
