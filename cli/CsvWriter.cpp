// Worksheet rows as CSV lines, written a batch at a time.
#include "cli/CsvWriter.h"

#include "records/Cp1252.h"
#include "records/WriteAll.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

CCsvWriter::~CCsvWriter()
{
    Close();
}

bool CCsvWriter::Open(const std::string& path, bool append)
{
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC) | O_CLOEXEC, 0666);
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
    if (!m_bHaveRow) {
        m_bHaveRow = true;
        m_nRow = row;
        m_nRowStart = m_strWaiting.size();
        m_fieldEnds.clear();
    }
    if (column == 0)
        return; // no such cell
    if (column <= m_fieldEnds.size()) {
        ReplaceField(column - 1, text);
        return;
    }
    // The pipeline's cells come in ascending columns: each is appended as it comes, empty ones before it.
    while (m_fieldEnds.size() < column) {
        if (!m_fieldEnds.empty())
            m_strWaiting += ',';
        if (m_fieldEnds.size() == column - 1)
            AppendField(m_strWaiting, text);
        m_fieldEnds.push_back(m_strWaiting.size());
    }
}

void CCsvWriter::ReplaceField(std::size_t index, const CString& text)
{
    std::vector<std::string> fields;
    std::size_t start = m_nRowStart;
    for (const std::size_t end : m_fieldEnds) {
        fields.push_back(m_strWaiting.substr(start, end - start));
        start = end + 1;
    }
    fields[index] = Field(text);
    m_strWaiting.resize(m_nRowStart);
    m_fieldEnds.clear();
    for (const std::string& field : fields) {
        if (!m_fieldEnds.empty())
            m_strWaiting += ',';
        m_strWaiting += field;
        m_fieldEnds.push_back(m_strWaiting.size());
    }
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

namespace {

// The bytes a field can hold as they are: ASCII but the comma, the quote, CR and LF.
constexpr auto kPlainBytes = [] {
    std::array<bool, 256> plain {};
    for (int c = 0; c < 0x80; ++c)
        plain[c] = c != ',' && c != '"' && c != '\r' && c != '\n';
    return plain;
}();

} // namespace

void CCsvWriter::AppendField(std::string& out, const CString& text)
{
    // Most fields are plain ASCII, which is its own UTF-8 and needs no quotes.
    bool plain = true;
    for (const char c : text)
        plain &= kPlainBytes[static_cast<unsigned char>(c)];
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
    m_strWaiting += "\r\n";
    m_nRowStart = m_strWaiting.size();
    m_fieldEnds.clear();
    m_bHaveRow = false;
    if (m_strWaiting.size() >= kFlushAt)
        Flush();
}

void CCsvWriter::Flush()
{
    // Only the complete rows; the row in progress moves to the front.
    const std::size_t complete = m_nRowStart;
    if (m_fd >= 0 && !m_bFailed && !WriteAll(m_fd, m_strWaiting.data(), complete))
        m_bFailed = true;
    m_strWaiting.erase(0, complete);
    for (std::size_t& end : m_fieldEnds)
        end -= complete;
    m_nRowStart = 0;
}

} // namespace cli
