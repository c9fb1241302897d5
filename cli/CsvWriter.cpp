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
    Flush();
    if (m_fd >= 0) {
        // Some file systems (NFS, delayed allocation) say that the disk is full only here.
        if (!Failed() && ::fsync(m_fd) != 0 && errno != EINVAL)
            m_nError = errno;
        if (::close(m_fd) != 0 && errno != EINTR && !Failed())
            m_nError = errno;
    }
    m_fd = -1;
    return !Failed();
}

void CCsvWriter::WriteRow(const std::vector<CString>& cells)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            m_strWaiting += ',';
        AppendField(m_strWaiting, cells[i]);
    }
    m_strWaiting += "\r\n";
    if (m_strWaiting.size() >= kFlushAt)
        Flush();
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

void CCsvWriter::Flush()
{
    if (m_fd >= 0 && !Failed() && !WriteAll(m_fd, m_strWaiting.data(), m_strWaiting.size()))
        m_nError = errno ? errno : EIO;
    m_strWaiting.clear();
}

} // namespace cli
