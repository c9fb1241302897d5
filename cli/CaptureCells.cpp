// The capture's worksheet files: each complete row to the CSV file (flushed on the loop's timer) and
// into the .xlsx stream, the .xlsx file zipped at the end in a child process that a stop signal ends.
#include "cli/CaptureCells.h"

#include "cli/ChildTask.h"
#include "records/Cp1252.h"

#include <cerrno>
#include <cstring>
#include <sstream>

namespace cli {

namespace {

// A message of the workbook's, which begins as a sentence, within a line of the capture's.
std::string Lowered(std::string text)
{
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// 1048576 as 1,048,576.
std::string Grouped(unsigned long long value)
{
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

bool IsAscii(const CString& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

CCaptureCells::CCaptureCells(CCaptureLoop& loop, std::ostream& messages, CWorkbookData::Index rowsPerSheet)
    : m_loop(loop)
    , m_messages(messages)
    , m_nRowsPerSheet(rowsPerSheet == 0 || rowsPerSheet > CWorkbookData::kMaxSheetRows
              ? CWorkbookData::kMaxSheetRows
              : rowsPerSheet)
    , m_pSelf(std::make_shared<CCaptureCells*>(this))
{
}

bool CCaptureCells::OpenCsv(const std::string& path, std::string& error, bool append)
{
    if (!m_csv.Open(path, append)) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    m_bCsv = true;
    m_strCsvPath = path;
    return true;
}

bool CCaptureCells::OpenXlsx(const std::string& path, std::string& error)
{
    if (!m_xlsx.Open(path, error) || m_xlsx.AddSheet("Sheet1", error) == CXlsxStream::kNoSheet) {
        m_xlsx.Abandon();
        error = Lowered(error);
        return false;
    }
    m_bXlsx = true;
    return true;
}

void CCaptureCells::SetCell(DWORD row, DWORD column, const CString& text)
{
    // Another row number means the row before is done, as a row that never got its end.
    if (m_bHaveRow && row != m_nRow)
        CompleteRow();
    if (!m_bHaveRow) {
        m_bHaveRow = true;
        m_nRow = row;
        m_cells.clear();
    }
    if (column == 0)
        return; // no such cell
    if (m_cells.size() < column)
        m_cells.resize(column);
    m_cells[column - 1] = text;
}

void CCaptureCells::EndRow(DWORD row)
{
    if (m_bHaveRow && row == m_nRow)
        CompleteRow();
}

void CCaptureCells::CompleteRow()
{
    m_bHaveRow = false;
    if (m_bCsv)
        m_csv.WriteRow(m_cells);
    if (m_bXlsx && !m_bXlsxFailed)
        WriteXlsxRow();
    ScheduleFlush();
}

void CCaptureCells::WriteXlsxRow()
{
    std::string error;
    if (m_nSheetRows == m_nRowsPerSheet) {
        const std::string from = m_xlsx.SheetName(m_nSheet);
        const std::size_t sheet = m_xlsx.AddSheet("Sheet" + std::to_string(m_xlsx.SheetCount() + 1), error);
        if (sheet == CXlsxStream::kNoSheet) {
            XlsxFailed(error);
            return;
        }
        m_nSheet = sheet;
        m_nSheetRows = 0;
        m_messages << "capture: " << from << " is full at " << Grouped(m_nRowsPerSheet)
                   << " rows: the rows go on in " << m_xlsx.SheetName(sheet) << "\n";
    }
    ++m_nSheetRows;
    ++m_nXlsxRows;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const auto column = static_cast<CWorkbookData::Index>(i + 1);
        if (column > CWorkbookData::kMaxColumns) {
            if (!m_bColumnsCut)
                m_messages << "capture: row " << m_nRow << " has more than "
                           << Grouped(CWorkbookData::kMaxColumns) << " cells; " << m_xlsx.Target()
                           << " keeps the first " << Grouped(CWorkbookData::kMaxColumns) << " of every row\n";
            m_bColumnsCut = true;
            break;
        }
        const CString& text = m_cells[i];
        if (text.empty())
            continue;
        // ASCII, as most cells are, is its own UTF-8.
        const bool ok = IsAscii(text)
            ? m_xlsx.SetCell(m_nSheet, m_nSheetRows, column, text, error)
            : m_xlsx.SetCell(m_nSheet, m_nSheetRows, column, Cp1252ToUtf8(text), error);
        if (!ok) {
            XlsxFailed(error);
            return;
        }
    }
}

void CCaptureCells::XlsxFailed(const std::string& error)
{
    m_bXlsxFailed = true;
    // Its temporary files go at once: on a full disk that gives the room back.
    m_xlsx.Abandon();
    m_messages << "capture: " << Lowered(error)
               << (m_bCsv ? "; the rows go on in " + m_strCsvPath + " only" : std::string()) << "\n";
    m_messages.flush();
}

void CCaptureCells::ScheduleFlush()
{
    if (m_bFlushScheduled)
        return;
    m_bFlushScheduled = true;
    const std::weak_ptr<CCaptureCells*> self = m_pSelf;
    m_loop.StartTimer(static_cast<unsigned long>(kFlushDelay.count()), [self] {
        const auto alive = self.lock();
        if (!alive)
            return;
        CCaptureCells& cells = **alive;
        cells.m_bFlushScheduled = false;
        cells.m_csv.Flush();
        // libxlsxwriter does not check its writes: a full disk is found here, not after a week.
        std::string error;
        if (cells.m_bXlsx && !cells.m_bXlsxFailed && !cells.m_xlsx.Check(error))
            cells.XlsxFailed(error);
    });
}

bool CCaptureCells::Close(int cancelFd)
{
    if (m_bClosed)
        return true;
    m_bClosed = true;
    if (m_bHaveRow)
        CompleteRow();
    bool ok = true;
    // The CSV file first: it is complete even when the workbook cannot be saved.
    if (m_bCsv && !m_csv.Close()) {
        m_messages << "capture: writing " << m_strCsvPath << " failed: " << std::strerror(m_csv.Error())
                   << "\n";
        ok = false;
    }
    if (m_bXlsx)
        ok = FinishXlsx(cancelFd) && ok;
    m_messages.flush();
    return ok;
}

bool CCaptureCells::FinishXlsx(int cancelFd)
{
    const std::string path = m_xlsx.Target();
    if (m_bXlsxFailed) {
        m_messages << "capture: " << path << " was not saved\n";
        return false;
    }
    if (m_nXlsxRows > kSaveNoticeRows) {
        m_messages << "capture: saving " << path << " (" << Grouped(m_nXlsxRows)
                   << " rows); a stop signal (Ctrl-C) stops the save\n";
        m_messages.flush();
    }
    std::string error;
    bool saved = false;
    // The zip takes a while for a long capture and libxlsxwriter cannot be interrupted: a child makes
    // it, which a stop signal kills. Its buffers are flushed first, so the child starts with none.
    if (cancelFd < 0) {
        saved = m_xlsx.Finish(error);
    } else if (m_xlsx.Check(error)) {
        const ChildEnd end
            = RunInChild([this](std::string& message) { return m_xlsx.Pack(message); }, cancelFd, error);
        if (end == ChildEnd::Cancelled) {
            m_xlsx.Abandon();
            m_messages << "capture: the save of " << path << " was stopped; it was not written"
                       << (m_bCsv ? " (" + m_strCsvPath + " is complete)" : std::string()) << "\n";
            return false;
        }
        m_xlsx.Release();
        saved = end == ChildEnd::Done && m_xlsx.Commit(error);
        if (end == ChildEnd::Lost)
            error = "cannot write " + path + ": the process that zipped it " + error;
    }
    if (!saved) {
        m_xlsx.Abandon();
        m_messages << "capture: " << Lowered(error) << "\n";
        return false;
    }
    std::istringstream lines(m_xlsx.Notice());
    for (std::string line; std::getline(lines, line);)
        m_messages << "capture: " << line << "\n";
    return true;
}

} // namespace cli
