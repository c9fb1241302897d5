// An .xlsx file written row by row through libxlsxwriter's constant-memory mode, checked before it is
// put in place.
#include "sheet/XlsxStream.h"

#include "sheet/CellNumber.h"
#include "sheet/CellReference.h"
#include "sheet/XlsxCheck.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The characters a worksheet cell holds.
constexpr std::size_t kMaxCellCharacters = 32767;
// Beyond about this many bytes of sheet XML the zip container needs its 64-bit extension.
constexpr double kZip64Bytes = 3.5e9;
// What packing needs in the temporary folder beyond the largest sheet's XML (the other parts).
constexpr std::uint64_t kPackingMargin = 1 << 20;

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// libxlsxwriter writes control characters as _xHHHH_, the format's escape, but leaves text that
// already looks like such an escape alone, so a reader would turn a literal "_x0041_" into "A"; and it
// takes C strings, which end at a NUL. Both are escaped here: "_" as _x005F_ before such a sequence,
// NUL as _x0000_.
void EscapeForXlsx(std::string& text)
{
    if (text.find('\0') == std::string::npos && text.find("_x") == std::string::npos)
        return;
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') {
            escaped += "_x0000_";
        } else if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && IsHex(text[i + 2])
            && IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == '_') {
            escaped += "_x005F_";
        } else {
            escaped += text[i];
        }
    }
    text = std::move(escaped);
}

// The first kMaxCellCharacters characters of a UTF-8 text.
std::string CutToCellLength(const std::string& text)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == kMaxCellCharacters)
            return text.substr(0, i);
    }
    return text;
}

// The folder for libxlsxwriter's temporary files: TMPDIR's when it names one, else the target's.
std::string TemporaryFolder(const std::string& targetFolder)
{
    const char* tmpdir = std::getenv("TMPDIR");
    struct stat st { };
    if (tmpdir && *tmpdir && ::stat(tmpdir, &st) == 0 && S_ISDIR(st.st_mode))
        return tmpdir;
    return targetFolder;
}

std::string CellName(const std::string& sheet, CXlsxStream::Index row, CXlsxStream::Index column)
{
    return sheet + "!" + ColumnName(column) + std::to_string(row);
}

} // namespace

CXlsxStream::~CXlsxStream()
{
    Abandon();
}

bool CXlsxStream::Open(const std::string& path, std::string& error)
{
    Abandon();
    m_strNotice.clear();
    if (!m_file.Begin(path, error))
        return false;
    m_strTemporaryFolder = TemporaryFolder(m_file.Folder());
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_strTemporaryFolder.data();
    options.use_zip64 = LXW_FALSE; // Pack switches it on for a large workbook
    errno = 0;
    m_pWorkbook = workbook_new_opt(m_file.Temporary().c_str(), &options);
    if (!m_pWorkbook) {
        error = m_file.Failure(errno ? errno : ENOMEM);
        m_file.Abandon();
        return false;
    }
    return true;
}

std::size_t CXlsxStream::AddSheet(const std::string& name, std::string& error)
{
    if (!m_pWorkbook) {
        error = "Cannot add the sheet " + name + ": the workbook is not open";
        return kNoSheet;
    }
    // A name the format does not allow (too long, "[", ...) gets the next default one.
    const bool allowed = workbook_validate_sheet_name(m_pWorkbook, name.c_str()) == LXW_NO_ERROR;
    errno = 0;
    lxw_worksheet* worksheet = workbook_add_worksheet(m_pWorkbook, allowed ? name.c_str() : nullptr);
    // The sheet's temporary file is made now; a folder that refuses it fails here.
    if (!worksheet || !worksheet->optimize_tmpfile) {
        error = m_file.Failure(errno ? errno : EIO) + " (the temporary files go to " + m_strTemporaryFolder
            + "; TMPDIR may name another folder)";
        return kNoSheet;
    }
    Sheet sheet;
    sheet.worksheet = worksheet;
    sheet.name = worksheet->name ? worksheet->name : name;
    m_sheets.push_back(std::move(sheet));
    return m_sheets.size() - 1;
}

bool CXlsxStream::SetCell(
    std::size_t index, Index row, Index column, std::string_view text, std::string& error)
{
    if (index >= m_sheets.size() || !m_pWorkbook) {
        error = "Cannot write " + Target() + ": no such sheet";
        return false;
    }
    Sheet& sheet = m_sheets[index];
    if (row == 0 || column == 0 || row < sheet.lastRow
        || (row == sheet.lastRow && column <= sheet.lastColumn)) {
        error = "Cannot save " + CellName(sheet.name, row, column) + ": the cells must come in row order";
        return false;
    }
    if (text.empty())
        return true;
    if (!WriteText(sheet, row, column, text, error))
        return false;
    sheet.rows += row != sheet.lastRow;
    ++sheet.cells;
    sheet.lastRow = row;
    sheet.lastColumn = column;
    return true;
}

bool CXlsxStream::WriteText(Sheet& sheet, Index row, Index column, std::string_view text, std::string& error)
{
    const lxw_row_t rowIndex = row - 1;
    const auto columnIndex = static_cast<lxw_col_t>(column - 1);
    double value = 0;
    lxw_error result = LXW_NO_ERROR;
    if (ParseCellNumber(text, value)) {
        result = worksheet_write_number(sheet.worksheet, rowIndex, columnIndex, value, nullptr);
    } else {
        m_strText.assign(text);
        EscapeForXlsx(m_strText);
        result = worksheet_write_string(sheet.worksheet, rowIndex, columnIndex, m_strText.c_str(), nullptr);
        if (result == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
            m_strText = CutToCellLength(m_strText);
            result
                = worksheet_write_string(sheet.worksheet, rowIndex, columnIndex, m_strText.c_str(), nullptr);
            if (result == LXW_NO_ERROR)
                m_strNotice += (m_strNotice.empty() ? "" : "\n") + CellName(sheet.name, row, column)
                    + " holds more than 32,767 characters and was saved cut to that length.";
        }
    }
    if (result != LXW_NO_ERROR) {
        error = "Cannot save " + CellName(sheet.name, row, column) + ": " + lxw_strerror(result);
        return false;
    }
    return true;
}

int CXlsxStream::LostWriteErrno() const
{
    struct statvfs st { };
    if (::statvfs(m_strTemporaryFolder.c_str(), &st) == 0
        && (::geteuid() == 0 ? st.f_bfree : st.f_bavail) == 0)
        return ENOSPC;
    return EIO;
}

bool CXlsxStream::Check(std::string& error)
{
    for (const Sheet& sheet : m_sheets) {
        std::FILE* file = sheet.worksheet->optimize_tmpfile;
        if (!file)
            continue;
        // A failed write leaves its bytes in the buffer, so the flush tries it again and says why.
        errno = 0;
        if (std::fflush(file) != 0 || std::ferror(file)) {
            error = m_file.Failure(errno ? errno : LostWriteErrno()) + " (the temporary files go to "
                + m_strTemporaryFolder + "; TMPDIR may name another folder)";
            return false;
        }
    }
    return true;
}

bool CXlsxStream::CheckRoomForPacking(std::string& error) const
{
    // Packing copies each sheet's XML into one more temporary file before zipping it.
    std::uint64_t largest = 0;
    for (const Sheet& sheet : m_sheets)
        if (std::FILE* file = sheet.worksheet->optimize_tmpfile)
            largest = std::max<std::uint64_t>(
                largest, static_cast<std::uint64_t>(std::max<off_t>(0, ::ftello(file))));
    struct statvfs st { };
    if (::statvfs(m_strTemporaryFolder.c_str(), &st) != 0)
        return true; // libxlsxwriter falls back to another folder; the read-back still checks the result
    const std::uint64_t room
        = static_cast<std::uint64_t>(::geteuid() == 0 ? st.f_bfree : st.f_bavail) * st.f_frsize;
    if (room >= largest + kPackingMargin)
        return true;
    error = m_file.Failure(ENOSPC) + " (saving needs " + std::to_string((largest + kPackingMargin) >> 20)
        + " MB for the temporary files in " + m_strTemporaryFolder + "; TMPDIR may name another folder)";
    return false;
}

bool CXlsxStream::Pack(std::string& error)
{
    if (!m_pWorkbook) {
        error = "Cannot write " + Target() + ": the workbook is not open";
        return false;
    }
    // libxlsxwriter opens the temporary file again by its name.
    if (!m_file.StillThere(error) || !Check(error) || !CheckRoomForPacking(error))
        return false;
    double bytes = 0;
    std::vector<XlsxSheetCount> counts;
    // libxlsxwriter leaves the temporary file of a sheet without cells open; it is closed here after.
    std::vector<std::FILE*> unused;
    for (const Sheet& sheet : m_sheets) {
        bytes += static_cast<double>(::ftello(sheet.worksheet->optimize_tmpfile));
        counts.push_back({ sheet.name, sheet.rows, sheet.cells });
        if (sheet.rows == 0)
            unused.push_back(sheet.worksheet->optimize_tmpfile);
    }
    // The option is read when the zip is made, so it can follow the size known only now.
    if (bytes > kZip64Bytes)
        m_pWorkbook->options.use_zip64 = LXW_TRUE;
    errno = 0;
    const lxw_error closed = workbook_close(m_pWorkbook);
    const int closeErrno = errno;
    // workbook_close frees the workbook and its sheets, whatever it returns.
    m_pWorkbook = nullptr;
    m_sheets.clear();
    for (std::FILE* file : unused)
        std::fclose(file);
    if (closed != LXW_NO_ERROR) {
        const bool systemError = closed == LXW_ERROR_ZIP_FILE_OPERATION
            || closed == LXW_ERROR_CREATING_XLSX_FILE || closed == LXW_ERROR_CREATING_TMPFILE;
        error = systemError && closeErrno != 0 ? m_file.Failure(closeErrno)
                                               : "Cannot write " + Target() + ": " + lxw_strerror(closed);
        return false;
    }
    std::string problem;
    if (!CheckXlsx(m_file.Temporary(), counts, problem)) {
        error = "Cannot write " + Target() + ": the file written did not read back whole (" + problem
            + "); a write to the temporary files in " + m_strTemporaryFolder + " may have failed";
        return false;
    }
    if (!m_file.Sync(error))
        return false;
    m_bPacked = true;
    return true;
}

bool CXlsxStream::Commit(std::string& error)
{
    if (!m_bPacked) {
        error = "Cannot write " + Target() + ": the workbook was not written";
        Abandon();
        return false;
    }
    m_bPacked = false;
    return m_file.Commit(error);
}

bool CXlsxStream::Finish(std::string& error)
{
    if (Pack(error) && Commit(error))
        return true;
    Abandon();
    return false;
}

void CXlsxStream::Release()
{
    DropWorkbook();
    m_bPacked = true;
}

void CXlsxStream::Abandon()
{
    DropWorkbook();
    m_bPacked = false;
    m_file.Abandon();
}

void CXlsxStream::DropWorkbook()
{
    if (m_pWorkbook) {
        // libxlsxwriter frees a workbook without closing its sheets' temporary files.
        for (Sheet& sheet : m_sheets) {
            if (sheet.worksheet->optimize_tmpfile)
                std::fclose(sheet.worksheet->optimize_tmpfile);
            sheet.worksheet->optimize_tmpfile = nullptr;
            sheet.worksheet->file = nullptr;
        }
        lxw_workbook_free(m_pWorkbook);
        m_pWorkbook = nullptr;
    }
    m_sheets.clear();
}
