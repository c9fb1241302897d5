// CCaptureCells: the worksheet of `vantrix-cli capture`, written to a CSV file (--cells), an .xlsx file
// (--xlsx) or both, a row at a time as the rows complete, so that neither grows in memory however long
// the capture runs.
//
// A row is complete when the pipeline ends it (EndRow) or writes into another row; a column written
// again before that replaces its text. Each complete row is the next line of the CSV file and the next
// row of the .xlsx file, so both show the same table even for cells that come after their row's end (a
// row of their own) or a row number written again. The CSV file gets its rows in batches: a row waits
// at most kFlushDelay (a timer of the capture loop). The .xlsx rows go to libxlsxwriter's temporary
// files at once (CXlsxStream); beyond 1,048,576 rows they go on in continuation sheets (Sheet2, ...),
// said on `messages`. Close zips the .xlsx file in a child process that the capture's stop signals can
// end.
//
// Errors: OpenCsv / OpenXlsx fail with a message when the file cannot be created. A cell the .xlsx
// cannot hold (a column beyond 16,384) is left out of it with a word on `messages`, once; the CSV file
// still gets it. An .xlsx file whose temporary files cannot be written (a full disk) is given up at
// once with a word, and the capture goes on. Close reports every failure on `messages` and returns
// false; the CSV file is complete and closed before the .xlsx file is zipped, whatever becomes of that.
//
// Threads: the capture loop's thread only; Close with no other thread running (it forks).
#pragma once

#include "cli/CaptureLoop.h"
#include "cli/CsvWriter.h"
#include "records/Types.h"
#include "sheet/CWorkbookData.h"
#include "sheet/XlsxStream.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

class CCaptureCells {
public:
    static constexpr std::chrono::milliseconds kFlushDelay { 100 };
    // An .xlsx file of more rows than this takes a while to zip: Close says that it is saving it.
    static constexpr std::uint64_t kSaveNoticeRows = 100000;

    // rowsPerSheet below the .xlsx limit is for tests of the continuation sheets.
    CCaptureCells(CCaptureLoop& loop, std::ostream& messages,
        CWorkbookData::Index rowsPerSheet = CWorkbookData::kMaxSheetRows);
    CCaptureCells(const CCaptureCells&) = delete;
    CCaptureCells& operator=(const CCaptureCells&) = delete;

    // With `append` the rows go after those the file holds (capture --append).
    bool OpenCsv(const std::string& path, std::string& error, bool append = false);
    // Starts the workbook that Close puts at `path` (its temporary file beside it is made now).
    bool OpenXlsx(const std::string& path, std::string& error);
    // Whether any file was asked for.
    bool Active() const { return m_bCsv || m_bXlsx; }

    // The pipeline's cells (row and column from 1) and the end of a row.
    void SetCell(DWORD row, DWORD column, const CString& text);
    void EndRow(DWORD row);

    // Completes the row in progress, writes the CSV file's last rows and closes it, then zips the
    // .xlsx file and puts it in place; `cancelFd` becoming readable meanwhile stops that (the old
    // .xlsx file, if any, stays). False when either file failed (each said on `messages`).
    bool Close(int cancelFd = -1);

private:
    void CompleteRow();
    void WriteXlsxRow();
    // Gives the .xlsx file up with a word on `messages`.
    void XlsxFailed(const std::string& error);
    bool FinishXlsx(int cancelFd);
    void ScheduleFlush();

    CCaptureLoop& m_loop;
    std::ostream& m_messages;
    CWorkbookData::Index m_nRowsPerSheet;

    // The row in progress: the pipeline's number and its cells from column 1.
    bool m_bHaveRow = false;
    DWORD m_nRow = 0;
    std::vector<CString> m_cells;

    bool m_bCsv = false;
    CCsvWriter m_csv;
    std::string m_strCsvPath;
    bool m_bFlushScheduled = false;

    bool m_bXlsx = false;
    bool m_bXlsxFailed = false;
    CXlsxStream m_xlsx;
    std::size_t m_nSheet = 0; // the sheet that takes the rows now
    CWorkbookData::Index m_nSheetRows = 0; // rows given to it so far, empty ones too
    std::uint64_t m_nXlsxRows = 0;
    std::string m_strText; // a cell in UTF-8
    bool m_bColumnsCut = false;
    bool m_bClosed = false;
    // The flush timer holds a weak copy: a timer still queued when this object goes never touches it.
    std::shared_ptr<CCaptureCells*> m_pSelf;
};

} // namespace cli
