// How a file transmission ended, and how much of the file went to the line.
//
// Threads: written by the file thread before its last post, read on the window's thread after the
// thread was joined.
#pragma once

#include "records/Types.h"

#include <cstdint>

struct FileSendResult {
    enum class End {
        None, // no file was sent yet
        Completed, // every byte went to the line
        Stopped, // Stop Transmission (or a close that began with one) ended it early
        Failed, // the device failed or went away, or the port closed under it
        NotOpened, // the file did not open
        ReadError, // the file could not be read to its end
    };
    End end = End::None;
    CString path;
    std::uint64_t length = 0; // the file's length when it was opened; for a stream, what was read of it
    std::uint64_t written = 0; // bytes of the file that the line took
    // A pipe, a socket or a character device: sent until its end, with no length known before.
    bool stream = false;

    std::uint64_t NotSent() const { return length > written ? length - written : 0; }
};
