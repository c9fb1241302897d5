// CCommShared: the state of one engine that its watch thread and its file thread share with the window's
// thread: the port descriptor and the running flag, the handshake and the wake-up descriptor, the last
// event, the receive queue, the notification target, and the write path's lock, flags and counters.
// The engine owns one and hands it by reference to CWatchThread, CCommTransmitter and CFileSender; none
// of them reaches into another's members.
//
// Errors: none of its own; a wake-up descriptor that could not be made shows in m_wake.Ok().
//
// Threads: every member is atomic or locks itself, except what the comments name. m_writeMutex guards
// m_hComm's descriptor for as long as a write or a close uses it.
#pragma once

#include "comm/CCommReceiveQueue.h"
#include "comm/CEvent.h"
#include "comm/CLineLock.h"
#include "comm/CWakeFd.h"
#include "comm/NotifyTarget.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct CCommShared {
    CCommShared();
    ~CCommShared();
    CCommShared(const CCommShared&) = delete;
    CCommShared& operator=(const CCommShared&) = delete;

    // Posts to the target, if there is one (an engine that is going away has none).
    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) const;

    // ---- The port and the watch thread ----------------------------------------------------------
    std::atomic<int> m_hComm { -1 }; // the open tty, -1 while closed
    std::atomic<bool> m_bActive { false }; // the watch thread runs; cleared first by a close
    std::atomic<INotifyTarget*> m_pNotifyTarget { nullptr };
    // Reset by the watch thread before each notification, set by the window when it has handled one.
    CEvent m_hHandshake { true };
    // Wakes the watch thread: stop, handshake set, queue drained.
    CWakeFd m_wake;
    // Set by the watch thread while it waits for the handshake with notifications still to post; only
    // then does setting the handshake ring m_wake.
    std::atomic<bool> m_bWakeOnHandshake { false };
    std::atomic<int> m_nLastEvent { 0 };
    std::atomic<bool> m_bConnectionLost { false };
    CCommReceiveQueue m_receive;

    // ---- The write path -------------------------------------------------------------------------
    std::mutex m_writeMutex; // one writer at a time; a close waits for the write under way
    // Set while a close runs. A writer that took m_writeMutex just before the close did (and so after
    // its InterruptWrites) would otherwise wait for a held line with the close waiting for it.
    std::atomic<bool> m_bClosing { false };
    // One writer of the line at a time, taken before m_writeMutex; timed, so a window-thread write waits
    // for a file thread that holds the line no longer than its bound.
    CLineLock m_lineLock;
    std::atomic<std::uint64_t> m_nCloseCount { 0 }; // InterruptWrites calls so far
    std::atomic<std::uint64_t> m_nDroppedWrites { 0 }; // bytes given up since the port was opened
    std::atomic<bool> m_bStopTransmission { false };
    std::atomic<std::uint64_t> m_nFileUnwritten { 0 }; // bytes of the running file that never went out
    // When a write last handed bytes to the tty (steady clock, since its epoch); a close that finds the
    // output queue empty still gives a UART's FIFO its time after a recent one.
    std::atomic<std::int64_t> m_nLastWriteTicks { 0 };
    // errno of the last write() that failed since the port was opened (EIO: the device went away).
    std::atomic<int> m_nWriteError { 0 };

private:
    static void OnHandshakeSet(void* shared);
};
