// The unmatched strings of a capture: the --unmatched file and the lines at the end.
#include "cli/CaptureUnmatched.h"

#include "records/WriteAll.h"
#include "script/CParse.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace cli {

// Appends strings to a file through a bare descriptor and words the closing counts. m_fd is the
// state: it is -1 until Open succeeds and again after a failed write, and Add returns at once
// while it is negative. m_bFailed remembers the failure after the descriptor is gone. PrintSummary
// is static and works from the counts it is given, so it needs no open file.
CCaptureUnmatched::~CCaptureUnmatched()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CCaptureUnmatched::Open(const std::string& path, std::string& error)
{
    // The umask cuts the mode down: 0666 under umask 022 creates the file as 0644.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        error = "cannot create the file of unmatched strings " + path + ": " + std::strerror(errno);
        return false;
    }
    m_strPath = path;
    return true;
}

void CCaptureUnmatched::Add(const CString& received, UnmatchedCause)
{
    if (m_fd < 0)
        return;
    if (WriteAll(m_fd, received.data(), received.size()))
        return;
    // Printed before the close, which may itself change errno.
    std::cerr << "capture: the file of unmatched strings " << m_strPath
              << " stopped: " << std::strerror(errno) << "\n";
    ::close(m_fd);
    // Keeps the destructor from closing the same number twice, and later calls of Add from
    // repeating the message.
    m_fd = -1;
    m_bFailed = true;
}

void CCaptureUnmatched::PrintSummary(std::ostream& out, const CReceivePipeline::UnmatchedCounts& counts,
    char endCharacter, std::size_t bound, bool written)
{
    const CString end = CParse::Encode(CString(1, endCharacter));
    // The hint to use --unmatched is left out when the strings were already being written.
    const char* keep = written ? "" : "; --unmatched FILE keeps them";
    const char* keepIt = written ? "" : "; --unmatched FILE keeps it";
    if (counts.noInputString > 0)
        out << counts.noInputString << " strings matched no input string\n";
    if (counts.tooLong > 0)
        out << "capture: " << counts.tooLong << " parts of strings without their end character " << end
            << " went out unrewritten at " << bound
            << " bytes each: does the driver's end character match what the instrument ends its lines with?"
            << keep << "\n";
    if (counts.unfinished > 0)
        out << "capture: the last string had not got its end character " << end
            << " when the capture ended and was not rewritten" << keepIt << "\n";
}

} // namespace cli
