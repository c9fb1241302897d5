// Work that the capture waits for but must be able to stop: the zip at the end of an .xlsx file, which
// libxlsxwriter makes in one call that nothing interrupts. RunInChild runs the task in a forked copy of
// the process and waits for its report through a pipe, or for `cancelFd` to become readable (the
// capture's stop signals), which kills the copy at once.
//
// Errors: Failed with the task's own message; Lost with why the child ended without a report. When no
// child can be made the task runs in this process and cannot be stopped.
//
// Threads: call it with no other thread running, as the capture's end does (the child holds only the
// calling thread).
#pragma once

#include <functional>
#include <string>

namespace cli {

enum class ChildEnd { Done, Failed, Lost, Cancelled };

// `task` returns false with a message when it failed; `message` gets that message (or, when Lost, how the
// child ended: "ended by signal 9 (Killed)").
ChildEnd RunInChild(
    const std::function<bool(std::string& message)>& task, int cancelFd, std::string& message);

} // namespace cli
