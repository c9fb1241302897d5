// The capture's worksheet files: the CSV rows flushed on the loop's timer, the workbook saved at the end.
#include "cli/CaptureCells.h"

#include "records/Cp1252.h"
#include "sheet/FileReplace.h"
#include "sheet/XlsxWriter.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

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

} // namespace

CCaptureCells::CCaptureCells(CCaptureLoop& loop, std::ostream& messages, CWorkbookData::Index rowsPerSheet)
    : m_loop(loop)
    , m_messages(messages)
    , m_nRowsPerSheet(rowsPerSheet)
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
    if (!CanReplaceFile(path, error)) {
        error = Lowered(error);
        return false;
    }
    m_pWorkbook = std::make_unique<CWorkbookData>(m_nRowsPerSheet);
    m_pWorkbook->AddSheet();
    m_strXlsxPath = path;
    return true;
}

void CCaptureCells::SetCell(DWORD row, DWORD column, const CString& text)
{
    if (m_bCsv) {
        m_csv.SetCell(row, column, text);
        // A row that never got its end is complete once the next one begins.
        if (m_csv.HasWaitingRows())
            ScheduleFlush();
    }
    if (!m_pWorkbook)
        return;
    if (column > CWorkbookData::kMaxColumns) {
        if (!m_bColumnsCut)
            m_messages << "capture: row " << row << " has more than " << Grouped(CWorkbookData::kMaxColumns)
                       << " cells; " << m_strXlsxPath << " keeps the first "
                       << Grouped(CWorkbookData::kMaxColumns) << " of every row\n";
        m_bColumnsCut = true;
        return;
    }
    // ASCII, as most cells are, is its own UTF-8.
    bool ascii = true;
    for (const char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const CWorkbookData::Place place = ascii ? m_pWorkbook->SetCell(0, row, column, text)
                                             : m_pWorkbook->SetCell(0, row, column, Cp1252ToUtf8(text));
    if (place.added) {
        std::string from;
        for (std::size_t s = 0; s < m_pWorkbook->SheetCount(); ++s)
            if (m_pWorkbook->Continuation(s) == place.sheet)
                from = m_pWorkbook->SheetName(s);
        m_messages << "capture: " << from << " is full at " << Grouped(m_pWorkbook->RowsPerSheet())
                   << " rows: the rows go on in " << m_pWorkbook->SheetName(place.sheet) << "\n";
    }
}

void CCaptureCells::EndRow(DWORD row)
{
    if (!m_bCsv)
        return;
    m_csv.EndRow(row);
    if (m_csv.HasWaitingRows())
        ScheduleFlush();
}

void CCaptureCells::ScheduleFlush()
{
    if (m_bFlushScheduled)
        return;
    m_bFlushScheduled = true;
    const std::weak_ptr<CCaptureCells*> self = m_pSelf;
    m_loop.StartTimer(static_cast<unsigned long>(kFlushDelay.count()), [self] {
        if (const auto alive = self.lock()) {
            (*alive)->m_bFlushScheduled = false;
            (*alive)->m_csv.Flush();
        }
    });
}

bool CCaptureCells::Close()
{
    if (m_bClosed)
        return true;
    m_bClosed = true;
    bool ok = true;
    // The CSV file first: it is complete even when the workbook cannot be saved.
    if (m_bCsv && !m_csv.Close()) {
        m_messages << "capture: writing " << m_strCsvPath << " failed\n";
        ok = false;
    }
    if (m_pWorkbook) {
        std::string error;
        std::string notice;
        if (!SaveXlsx(*m_pWorkbook, m_strXlsxPath, error, &notice)) {
            m_messages << "capture: " << Lowered(error) << "\n";
            ok = false;
        }
        std::istringstream lines(notice);
        for (std::string line; std::getline(lines, line);)
            m_messages << "capture: " << line << "\n";
        m_pWorkbook.reset();
    }
    m_messages.flush();
    return ok;
}

} // namespace cli
