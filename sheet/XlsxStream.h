// CXlsxStream: an .xlsx file written as its cells come, in row order, so that its size costs disk and
// not memory: libxlsxwriter's constant-memory mode writes each row to a temporary file as soon as the
// next row begins. Texts that read as numbers (CellNumber.h) become numeric cells, everything else text
// cells written inline.
//
// Where the bytes go: libxlsxwriter's temporary files lie in the folder that TMPDIR names, else beside
// the target (a /tmp that is small or full while the target's disk has room must not decide). Finish
// zips them into NAME.part-PID-N beside the target (FileReplace.h), reads that back (CheckXlsx: every
// part whole, each sheet with the rows and cells written), syncs it and renames it over the target.
//
// Errors: false with a message for the user ("Cannot write PATH: REASON"; a full disk says "No space
// left on device"); the target stays as it was and nothing is left beside it. libxlsxwriter does not
// check its writes to the temporary files: Check finds a failed one at once, and Finish before it
// writes anything. A cell longer than the 32,767 characters a worksheet cell holds is saved cut to that
// length and named in Notice().
//
// Threads: one thread at a time. Pack may run in a forked child process, which then leaves Commit (or
// Abandon) to the parent after the parent's Release.
#pragma once

#include "sheet/FileReplace.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;

class CXlsxStream {
public:
    using Index = std::uint32_t;
    static constexpr std::size_t kNoSheet = static_cast<std::size_t>(-1);

    CXlsxStream() = default;
    // An unfinished file is abandoned.
    ~CXlsxStream();
    CXlsxStream(const CXlsxStream&) = delete;
    CXlsxStream& operator=(const CXlsxStream&) = delete;

    // Starts the workbook that Finish puts at `path`; its temporary file beside it is made now.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_pWorkbook != nullptr; }
    const std::string& Target() const { return m_file.Target(); }

    // Adds a worksheet; a name the format does not allow gets the next default one. kNoSheet on failure.
    std::size_t AddSheet(const std::string& name, std::string& error);
    std::size_t SheetCount() const { return m_sheets.size(); }
    const std::string& SheetName(std::size_t sheet) const { return m_sheets[sheet].name; }

    // Writes a UTF-8 text into (row, column) of `sheet`, both from 1: within a sheet the rows ascending
    // and the columns of a row ascending. An empty text writes no cell.
    bool SetCell(std::size_t sheet, Index row, Index column, std::string_view text, std::string& error);

    // Whether every byte written so far reached the temporary files; the first failure otherwise.
    bool Check(std::string& error);

    // Pack, then Commit; the file is abandoned when either fails.
    bool Finish(std::string& error);
    // Everything but the rename: the workbook assembled and zipped, read back and synced.
    bool Pack(std::string& error);
    // Renames the packed file over the target.
    bool Commit(std::string& error);
    // Another process packed the file (a forked child): drops this process's copy of the workbook
    // without writing it; Commit or Abandon follow.
    void Release();
    // Drops the workbook and the temporary file; the target stays as it was.
    void Abandon();

    // Cells saved cut, one line each ("Sheet1!B3 holds more than 32,767 characters ...").
    const std::string& Notice() const { return m_strNotice; }

private:
    struct Sheet {
        lxw_worksheet* worksheet = nullptr;
        std::string name;
        Index lastRow = 0;
        Index lastColumn = 0;
        std::uint64_t rows = 0;
        std::uint64_t cells = 0;
    };

    bool WriteText(Sheet& sheet, Index row, Index column, std::string_view text, std::string& error);
    // errno of a failed write to a temporary file that did not keep it: ENOSPC when its folder is full.
    int LostWriteErrno() const;
    bool CheckRoomForPacking(std::string& error) const;
    void DropWorkbook();

    CFileReplacement m_file;
    std::string m_strTemporaryFolder;
    lxw_workbook* m_pWorkbook = nullptr;
    std::vector<Sheet> m_sheets;
    std::string m_strText; // the cell being written, escaped
    std::string m_strNotice;
    bool m_bPacked = false;
};
