// CCsvWriter: worksheet rows as a CSV file (RFC 4180, UTF-8 from Windows-1252), one CSV line per
// complete row. Rows wait in memory until Flush writes them together (the capture flushes on a timer,
// shortly after a row completes); more than kFlushAt waiting bytes are written at once, so a flood
// never holds more than that.
//
// Errors: Open reports a file that cannot be created; a failed write is kept (Failed, with its errno)
// and ends further writing, so the capture can report it at the end. Close syncs the file to the disk,
// so a full disk that only shows there is reported too.
//
// Threads: the capture loop's thread only.
#pragma once

#include "records/Types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace cli {

class CCsvWriter {
public:
    CCsvWriter() = default;
    ~CCsvWriter();
    CCsvWriter(const CCsvWriter&) = delete;
    CCsvWriter& operator=(const CCsvWriter&) = delete;

    // Creates the file, replacing one of that name; with `append` the rows go after those it holds.
    bool Open(const std::string& path, bool append = false);
    // Writes every waiting row, syncs the file and closes it; false when any write failed.
    bool Close();
    bool Failed() const { return m_nError != 0; }
    // errno of the failed write.
    int Error() const { return m_nError; }

    // Appends one complete row: its cells from column 1 on, an empty text as an empty field.
    void WriteRow(const std::vector<CString>& cells);

    // Rows that are not written yet.
    bool HasWaitingRows() const { return !m_strWaiting.empty(); }
    // Writes the waiting rows.
    void Flush();

    // One field as RFC 4180 writes it: quoted when it holds a comma, a quote, CR or LF.
    static std::string Field(const CString& text);
    // The same, appended to `out`.
    static void AppendField(std::string& out, const CString& text);

    // Above this many waiting bytes a row is written at once.
    static constexpr std::size_t kFlushAt = 1u << 20;

private:
    int m_fd = -1;
    int m_nError = 0;
    std::string m_strWaiting;
};

} // namespace cli
