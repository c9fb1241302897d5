// The eventfd doorbell of the watch and file threads.
#include "comm/CWakeFd.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

// Wraps one nonblocking eventfd whose counter adds up rings until a read resets it, so several
// rings before a drain end in a single wakeup.
CWakeFd::CWakeFd()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_nError(m_fd < 0 ? errno : 0)
{
}

CWakeFd::~CWakeFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CWakeFd::Ring() const
{
    if (m_fd < 0)
        return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
}

void CWakeFd::Drain() const
{
    if (m_fd < 0)
        return;
    std::uint64_t count;
    // With no ring pending, the nonblocking read fails at once instead of waiting.
    [[maybe_unused]] ssize_t n = ::read(m_fd, &count, sizeof count);
}
