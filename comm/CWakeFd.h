// A doorbell for a thread that waits in poll(): an eventfd that one thread rings and the waiting thread
// polls beside its other descriptors and drains.
//
// Threads: Ring and Drain may be called from any thread; the descriptor lives as long as the object.
#pragma once

class CWakeFd {
public:
    CWakeFd();
    ~CWakeFd();
    CWakeFd(const CWakeFd&) = delete;
    CWakeFd& operator=(const CWakeFd&) = delete;

    bool Ok() const { return m_fd >= 0; }
    // The errno of the failed eventfd, kept from the moment it failed.
    int Error() const { return m_nError; }
    // For poll(); -1 when the eventfd could not be made, which poll() passes over.
    int Fd() const { return m_fd; }

    void Ring() const;
    // Takes back every ring so far; the next poll() waits again.
    void Drain() const;

private:
    int m_fd;
    int m_nError;
};
