// The capture's text on standard output, written at the end of every notification.
#include "cli/CaptureOutput.h"

#include "records/WriteAll.h"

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
    if (!m_bFailed && !WriteAll(m_fd, m_strPending.data(), m_strPending.size())) {
        m_bFailed = true;
        m_nError = errno;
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
