// The capture's text on standard output, written at the end of every notification.
#include "cli/CaptureOutput.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace cli {

void CCaptureOutput::AppendDisplayText(const CString& text)
{
    m_strPending += text;
    if (m_strPending.size() >= kFlushAt)
        Flush();
}

void CCaptureOutput::Flush()
{
    std::size_t done = 0;
    const CString& text = m_strPending;
    while (!m_bFailed && done < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_bFailed = true;
        else
            done += static_cast<std::size_t>(n);
    }
    m_strPending.clear();
}

void CCaptureOutput::ReportError(const CString& message)
{
    ++m_nErrors;
    Flush(); // the text before the error comes first
    std::fprintf(stderr, "vantrix-cli capture: %s\n", message.c_str());
    std::fflush(stderr);
}

} // namespace cli
