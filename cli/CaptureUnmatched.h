// CCaptureUnmatched: what `vantrix-cli capture` does with the received strings that the script did not
// rewrite (IPipelineClient::OnUnmatchedString): writes them, exactly as received and one after the
// other, to the file of --unmatched, and says at the end how many there were and why.
//
// Errors: Open fails with a message when the file cannot be created. A write that fails stops the
// file for good with a word on standard error; Failed() then tells the capture to exit with status 3.
//
// Threads: the capture loop's thread only.
#pragma once

#include "pipeline/CReceivePipeline.h"
#include "pipeline/PipelineClient.h"
#include "records/Types.h"

#include <cstddef>
#include <ostream>
#include <string>

namespace cli {

class CCaptureUnmatched {
public:
    CCaptureUnmatched() = default;
    ~CCaptureUnmatched();
    CCaptureUnmatched(const CCaptureUnmatched&) = delete;
    CCaptureUnmatched& operator=(const CCaptureUnmatched&) = delete;

    // Creates (or empties) the file; without it the strings are only counted.
    bool Open(const std::string& path, std::string& error);
    void Add(const CString& received, UnmatchedCause cause);
    bool Failed() const { return m_bFailed; }

    // The lines of the end of a capture, one for each cause that occurred: the strings that matched no
    // input string, the strings cut at `bound` bytes and the string left unfinished, with the end
    // character (raw) that did not come.
    static void PrintSummary(std::ostream& out, const CReceivePipeline::UnmatchedCounts& counts,
        char endCharacter, std::size_t bound, bool written);

private:
    std::string m_strPath;
    int m_fd = -1;
    bool m_bFailed = false;
};

} // namespace cli
