// CCsvWriter: worksheet cells as a CSV file (RFC 4180, UTF-8 from Windows-1252), one CSV row per
// worksheet row, each written and flushed as soon as its row is complete.
//
// Errors: Open reports a file that cannot be created; a failed write is kept (Failed) and ends further
// writing, so the capture can report it at the end.
//
// Threads: the capture loop's thread only.
#pragma once

#include "records/Types.h"

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

class CCsvWriter {
public:
    CCsvWriter() = default;
    ~CCsvWriter();
    CCsvWriter(const CCsvWriter&) = delete;
    CCsvWriter& operator=(const CCsvWriter&) = delete;

    bool Open(const std::string& path);
    // Writes the row in progress, if any, and closes the file; false when any write failed.
    bool Close();
    bool Failed() const { return m_bFailed; }

    // The worksheet's cells as the receive pipeline writes them (row and column count from 1), and the
    // end of a row, which writes it out.
    void SetCell(DWORD row, DWORD column, const CString& text);
    void EndRow(DWORD row);

    // One field as RFC 4180 writes it: quoted when it holds a comma, a quote, CR or LF.
    static std::string Field(const CString& text);

private:
    void WriteRow();

    std::FILE* m_file = nullptr;
    bool m_bFailed = false;
    bool m_bHaveRow = false;
    DWORD m_nRow = 0;
    std::vector<CString> m_cells;
};

} // namespace cli
