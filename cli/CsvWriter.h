// CCsvWriter: worksheet cells as a CSV file (RFC 4180, UTF-8 from Windows-1252), one CSV row per
// worksheet row. Complete rows wait in memory until Flush writes them together (the capture flushes on
// a timer, shortly after a row completes); more than kFlushAt waiting bytes are written at once, so a
// flood never holds more than that.
//
// Errors: Open reports a file that cannot be created; a failed write is kept (Failed) and ends further
// writing, so the capture can report it at the end.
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
    // Writes the row in progress, if any, and every waiting row, and closes the file; false when any
    // write failed.
    bool Close();
    bool Failed() const { return m_bFailed; }

    // The worksheet's cells as the receive pipeline writes them (row and column count from 1), and the
    // end of a row, which completes it.
    void SetCell(DWORD row, DWORD column, const CString& text);
    void EndRow(DWORD row);

    // Complete rows that are not written yet.
    bool HasWaitingRows() const { return m_nRowStart > 0; }
    // Writes the complete rows; the row in progress stays.
    void Flush();

    // One field as RFC 4180 writes it: quoted when it holds a comma, a quote, CR or LF.
    static std::string Field(const CString& text);
    // The same, appended to `out`.
    static void AppendField(std::string& out, const CString& text);

    // Above this many waiting bytes a completed row is written at once.
    static constexpr std::size_t kFlushAt = 1u << 20;

private:
    void CompleteRow();
    // Writes the text again into a field the row in progress has already.
    void ReplaceField(std::size_t index, const CString& text);

    int m_fd = -1;
    bool m_bFailed = false;
    bool m_bHaveRow = false;
    DWORD m_nRow = 0;
    // Complete rows, then the row in progress from m_nRowStart: its fields as CSV text, each ending at
    // the offset in m_fieldEnds (a comma follows all but the last).
    std::string m_strWaiting;
    std::size_t m_nRowStart = 0;
    std::vector<std::size_t> m_fieldEnds;
};

} // namespace cli
