// CCaptureCells: the worksheet of `vantrix-cli capture`, written to a CSV file (--cells), an .xlsx file
// (--xlsx) or both. The CSV file gets its complete rows in batches: a row waits at most kFlushDelay (a
// timer of the capture loop), and Close writes the rest. The .xlsx file is the workbook's own model, a
// CWorkbookData whose first sheet goes on in continuation sheets beyond its 1,048,576 rows, as the
// workbook window keeps it; Close saves it.
//
// Errors: OpenCsv / OpenXlsx fail with a message when the file cannot be created. A cell the .xlsx
// cannot hold (a column beyond 16,384) is left out of it with a word on `messages`, once; the CSV file
// still gets it. Close reports every failed write on `messages` and returns false; a failed .xlsx save
// leaves the CSV file complete.
//
// Threads: the capture loop's thread only.
#pragma once

#include "cli/CaptureLoop.h"
#include "cli/CsvWriter.h"
#include "records/Types.h"
#include "sheet/CWorkbookData.h"

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

namespace cli {

class CCaptureCells {
public:
    static constexpr std::chrono::milliseconds kFlushDelay { 100 };

    // rowsPerSheet below the .xlsx limit is for tests of the continuation sheets.
    CCaptureCells(CCaptureLoop& loop, std::ostream& messages,
        CWorkbookData::Index rowsPerSheet = CWorkbookData::kMaxSheetRows);
    CCaptureCells(const CCaptureCells&) = delete;
    CCaptureCells& operator=(const CCaptureCells&) = delete;

    // With `append` the rows go after those the file holds (capture --append).
    bool OpenCsv(const std::string& path, std::string& error, bool append = false);
    // Checks that a file can be made beside `path` now; the workbook is saved there by Close.
    bool OpenXlsx(const std::string& path, std::string& error);
    // Whether any file was asked for.
    bool Active() const { return m_bCsv || m_pWorkbook; }

    // The pipeline's cells (row and column from 1) and the end of a row.
    void SetCell(DWORD row, DWORD column, const CString& text);
    void EndRow(DWORD row);

    // Writes the CSV file's last rows and closes it, then saves the .xlsx file; false when either failed
    // (each said on `messages`).
    bool Close();

    const CWorkbookData* Workbook() const { return m_pWorkbook.get(); }

private:
    void ScheduleFlush();

    CCaptureLoop& m_loop;
    std::ostream& m_messages;
    CWorkbookData::Index m_nRowsPerSheet;
    bool m_bCsv = false;
    CCsvWriter m_csv;
    std::string m_strCsvPath;
    bool m_bFlushScheduled = false;
    std::unique_ptr<CWorkbookData> m_pWorkbook;
    std::string m_strXlsxPath;
    bool m_bColumnsCut = false;
    bool m_bClosed = false;
    // The flush timer holds a weak copy: a timer still queued when this object goes never touches it.
    std::shared_ptr<CCaptureCells*> m_pSelf;
};

} // namespace cli
