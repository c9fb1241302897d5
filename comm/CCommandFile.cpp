// The "^$E" command file: one line at a time, the position kept right after the line read.
#include "comm/CCommandFile.h"

BOOL CCommandFile::Open(const std::string& path)
{
    Close();
    m_fileCommand = std::fopen(path.c_str(), "rb");
    m_bCommandFileOpen = m_fileCommand != nullptr;
    if (m_bCommandFileOpen)
        m_strPath = path;
    return m_bCommandFileOpen;
}

void CCommandFile::Close()
{
    if (m_fileCommand)
        std::fclose(m_fileCommand);
    m_fileCommand = nullptr;
    m_bCommandFileOpen = FALSE;
    m_strPath.clear();
}

CString CCommandFile::ReadLine()
{
    CString line;
    if (!m_fileCommand)
        return line;
    int c;
    while ((c = std::fgetc(m_fileCommand)) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
