// Writing a whole block to a descriptor: the loop over short writes and interrupted calls that every
// file writer of the program needs.
//
// Errors: false when a write failed; errno then says why (ENOSPC when the device took nothing).
// Threads: any thread.
#pragma once

#include <cstddef>

// Writes all `size` bytes of `data` to `fd`, waiting as a blocking descriptor waits. A non-blocking
// descriptor that is full fails with EAGAIN.
bool WriteAll(int fd, const char* data, std::size_t size);
