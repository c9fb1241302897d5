// Worksheet rows as CSV lines.
#include "cli/CsvWriter.h"

#include "records/Cp1252.h"

namespace cli {

CCsvWriter::~CCsvWriter()
{
    Close();
}

bool CCsvWriter::Open(const std::string& path)
{
    // Binary mode keeps the CR LF that WriteRow appends as it is on platforms that translate line
    // ends.
    m_file = std::fopen(path.c_str(), "wb");
    return m_file != nullptr;
}

bool CCsvWriter::Close()
{
    if (m_bHaveRow)
        WriteRow();
    // Buffered data can still fail to reach the file here, so the result of fclose counts as a
    // write failure. With m_file cleared, the destructor can call Close a second time.
    if (m_file && std::fclose(m_file) != 0)
        m_bFailed = true;
    m_file = nullptr;
    return !m_bFailed;
}

void CCsvWriter::SetCell(DWORD row, DWORD column, const CString& text)
{
    // The worksheet's rows only grow; another row number means the row before is done.
    if (m_bHaveRow && row != m_nRow)
        WriteRow();
    m_bHaveRow = true;
    m_nRow = row;
    if (column == 0)
        return; // no such cell
    // Columns skipped so far become empty fields: a row whose first cell is column 3 starts with
    // two commas.
    if (m_cells.size() < column)
        m_cells.resize(column);
    m_cells[column - 1] = text;
}

void CCsvWriter::EndRow(DWORD row)
{
    if (m_bHaveRow && row == m_nRow)
        WriteRow();
}

std::string CCsvWriter::Field(const CString& text)
{
    std::string utf8 = Cp1252ToUtf8(text);
    if (utf8.find_first_of(",\"\r\n") == std::string::npos)
        return utf8;
    std::string quoted = "\"";
    for (char c : utf8) {
        // A quote inside a quoted field is doubled: 5" pipe becomes "5"" pipe".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

void CCsvWriter::WriteRow()
{
    std::string line;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        if (i)
            line += ',';
        line += Field(m_cells[i]);
    }
    line += "\r\n";
    // Reset even when nothing can be written, so that rows do not pile up after a failure and the
    // next row starts without this one's cells.
    m_cells.clear();
    m_bHaveRow = false;
    if (!m_file || m_bFailed)
        return;
    if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() || std::fflush(m_file) != 0)
        m_bFailed = true;
}

} // namespace cli
