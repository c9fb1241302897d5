// The capture's text on standard output, unbuffered so that a reader sees each line as it comes.
#include "cli/CaptureOutput.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace cli {

void CCaptureOutput::AppendDisplayText(const CString& text)
{
    std::size_t done = 0;
    while (!m_bFailed && done < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_bFailed = true;
        else
            done += static_cast<std::size_t>(n);
    }
}

void CCaptureOutput::ReportError(const CString& message)
{
    ++m_nErrors;
    std::fprintf(stderr, "vantrix-cli capture: %s\n", message.c_str());
    std::fflush(stderr);
}

} // namespace cli
