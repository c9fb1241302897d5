// The command file of "^$E": opened by the engine's SendCommand, read line by line by the receive
// pipeline. One object per application, owned there and handed to both by pointer.
//
// Threads: the window's thread only.
#pragma once

#include "records/Types.h"

#include <cstdio>
#include <string>

class CCommandFile {
public:
    CCommandFile() = default;
    ~CCommandFile() { Close(); }
    CCommandFile(const CCommandFile&) = delete;
    CCommandFile& operator=(const CCommandFile&) = delete;

    // Opens `path` read-only, closing a file opened before; the result is also IsOpen().
    BOOL Open(const std::string& path);
    void Close();
    BOOL IsOpen() const { return m_bCommandFileOpen; }
    const std::string& Path() const { return m_strPath; }

    // The next line without its line end (LF, or CR LF). At the end of the file, after a read error and
    // while closed: an empty text. The file position stands right after the line read.
    CString ReadLine();

private:
    std::FILE* m_fileCommand = nullptr;
    BOOL m_bCommandFileOpen = FALSE;
    std::string m_strPath;
};
