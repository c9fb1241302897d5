// Other programs that hold a serial device open, found in /proc the way fuser finds them: every
// /proc/<pid>/fd link that leads to the same character device (the same st_rdev).
//
// Errors: none reported; a process that ends during the search, or whose descriptors this user may not
// read (another user's, unless running as root), is left out, so an empty list means "none visible".
// VANTRIX_PROC_ROOT (default /proc) points the search at a fake tree for tests.
//
// Threads: any thread; the search reads every process's descriptor links and takes milliseconds, so it
// runs once after an open or a failed open, never per byte.
#pragma once

#include <string>
#include <vector>

struct PortHolder {
    int pid = 0;
    std::string name; // the process name of /proc/<pid>/comm, as ps and fuser show it

    bool operator==(const PortHolder&) const = default;
};

std::string ProcRoot();

// Processes other than this one that have devicePath (or any other name of the same device) open, by
// pid; empty when the path is not a character device. On a pseudo-terminal the process that holds its
// master side is the other end of the line, not another holder, and is left out.
std::vector<PortHolder> FindPortHolders(const std::string& devicePath);

// "cat (pid 1234)", "cat (pid 1234) and minicom (pid 99)", "a (pid 1), b (pid 2) and c (pid 3)".
std::string DescribeHolders(const std::vector<PortHolder>& holders);

// True when a process of that name (as /proc/<pid>/comm gives it) runs; every user may read comm, so
// this also sees system services whose descriptors are hidden.
bool IsProcessRunning(const std::string& name);
