// Worksheet rows as CSV lines, written a batch at a time.
#include "cli/CsvWriter.h"

#include "records/Cp1252.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

CCsvWriter::~CCsvWriter()
{
    Close();
}

bool CCsvWriter::Open(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return m_fd >= 0;
}

bool CCsvWriter::Close()
{
    if (m_bHaveRow)
        CompleteRow();
    Flush();
    if (m_fd >= 0 && ::close(m_fd) != 0 && errno != EINTR)
        m_bFailed = true;
    m_fd = -1;
    return !m_bFailed;
}

void CCsvWriter::SetCell(DWORD row, DWORD column, const CString& text)
{
    // The worksheet's rows only grow; another row number means the row before is done.
    if (m_bHaveRow && row != m_nRow)
        CompleteRow();
    m_bHaveRow = true;
    m_nRow = row;
    if (column == 0)
        return; // no such cell
    if (m_cells.size() < column)
        m_cells.resize(column);
    for (; m_nCells < column; ++m_nCells)
        m_cells[m_nCells].clear();
    m_cells[column - 1].assign(text);
}

void CCsvWriter::EndRow(DWORD row)
{
    if (m_bHaveRow && row == m_nRow)
        CompleteRow();
}

std::string CCsvWriter::Field(const CString& text)
{
    std::string field;
    AppendField(field, text);
    return field;
}

void CCsvWriter::AppendField(std::string& out, const CString& text)
{
    // Most fields are plain ASCII, which is its own UTF-8 and needs no quotes.
    bool plain = true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == ',' || c == '"' || c == '\r' || c == '\n') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += text;
        return;
    }
    const std::string utf8 = Cp1252ToUtf8(text);
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
        out += utf8;
        return;
    }
    out += '"';
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void CCsvWriter::CompleteRow()
{
    for (std::size_t i = 0; i < m_nCells; ++i) {
        if (i)
            m_strWaiting += ',';
        AppendField(m_strWaiting, m_cells[i]);
    }
    m_strWaiting += "\r\n";
    m_nCells = 0;
    m_bHaveRow = false;
    if (m_strWaiting.size() >= kFlushAt)
        Flush();
}

void CCsvWriter::Flush()
{
    std::size_t done = 0;
    while (m_fd >= 0 && !m_bFailed && done < m_strWaiting.size()) {
        const ssize_t n = ::write(m_fd, m_strWaiting.data() + done, m_strWaiting.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_bFailed = true;
        else
            done += static_cast<std::size_t>(n);
    }
    m_strWaiting.clear();
}

} // namespace cli
