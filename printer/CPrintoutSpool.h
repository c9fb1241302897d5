// CPrintoutSpool: the folder where the serial-printer mode keeps each printout on disk until the print
// service has accepted it ($XDG_STATE_HOME/vantrix/v24print, ~/.local/state/vantrix/v24print when
// XDG_STATE_HOME is unset or relative), and the printouts that an earlier run left there because it
// ended first (a crash, a kill, a power cut) or because the print service refused them.
//
// A printout is one file "printout-YYYYMMDD-HHMMSS-mmm-<pid>-<n>.prn" (its local start time) holding its
// bytes exactly as the printer port delivered them. Every Append is one write(), so the bytes a crash
// interrupts are already the kernel's; Finish syncs the file before its job is sent. While a program
// holds a printout (writing it, sending it, or keeping it until its user decides), the file is locked
// with flock(); the lock goes with the process, so a leftover is a file that no running program locks,
// and two windows or two programs never take the same printout.
//
// Errors: nothing throws. A folder or file that cannot be made or written says why in `error`; a
// printout whose file failed keeps its bytes in memory instead (Read still gives all of them), so the
// bytes of a full disk are not lost while the program runs.
//
// Threads: an object belongs to one thread at a time; different objects may be used on different
// threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class CSpooledPrintout {
public:
    ~CSpooledPrintout(); // unlocks; the file stays unless it was removed
    CSpooledPrintout(const CSpooledPrintout&) = delete;
    CSpooledPrintout& operator=(const CSpooledPrintout&) = delete;

    // The file; empty when none could be made.
    const std::string& Path() const { return m_strPath; }
    std::uint64_t Size() const { return m_nOnDisk + m_strMemory.size(); }
    // When the printout began, or for a leftover when its file was last written.
    std::time_t Time() const { return m_time; }
    // Whether all of the bytes are in the file (else some are only in memory).
    bool OnDisk() const { return m_fd >= 0 && m_strMemory.empty(); }

    // Adds bytes; false when the file did not take all of them (the rest is kept in memory, `error`
    // says why).
    bool Append(const void* pData, std::size_t nCount, std::string& error);
    // Ends the writing: writes what only memory holds and syncs the file, so that it holds the printout
    // whatever happens next. False when it could not (the bytes stay in memory).
    bool Finish(std::string& error);
    // Every byte of the printout.
    bool Read(std::string& bytes, std::string& error) const;
    // Deletes the file: the print service has the printout, or the user saved or discarded it.
    void Remove();

private:
    friend class CPrintoutSpool;
    CSpooledPrintout(int fd, std::string path, std::time_t time, std::uint64_t onDisk);

    int m_fd;
    std::string m_strPath;
    std::time_t m_time;
    // The file holds the first m_nOnDisk bytes; the rest, after a write that failed, is in memory.
    std::uint64_t m_nOnDisk;
    std::string m_strMemory;
};

class CPrintoutSpool {
public:
    explicit CPrintoutSpool(std::string folder = DefaultFolder());
    static std::string DefaultFolder();
    const std::string& Folder() const { return m_strFolder; }

    // A new printout, its file made (with the folder) and locked. When the file cannot be made, the
    // printout lives in memory only and `error` says why.
    std::unique_ptr<CSpooledPrintout> Create(std::string& error);
    // The printouts that no running program holds, oldest first, each locked for the caller. Empty files
    // (a run that ended before the first byte was written) are removed on the way.
    std::vector<std::unique_ptr<CSpooledPrintout>> ClaimLeftovers();

private:
    std::string m_strFolder;
};
