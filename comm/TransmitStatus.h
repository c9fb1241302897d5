// What the status bar shows of a file transmission, and of bytes that could not be written.
//
// Threads: every call comes from the window's thread (OnSendProgress, OnEndOfTransmission, StartFileSend,
// and sends made there); an implementation needs no lock.
#pragma once

#include "records/Types.h"

#include <cstdint>

class ITransmitStatus {
public:
    virtual ~ITransmitStatus() = default;

    // Pane 0: "Sending file <path>" while sending, the idle prompt (string 57345) at the end.
    virtual void ShowMessage(const CString& text) = 0;
    // The progress bar in pane 1 (range 1 to 100): shown when a transmission starts.
    virtual void ShowProgress() = 0;
    // Position of the bar, 0 to 100.
    virtual void SetProgress(int percent) = 0;
    // Pane 4: the elapsed time "HH:MM:SS".
    virtual void ShowElapsed(const CString& elapsed) = 0;
    // Position 0 and the bar removed, at the end of a transmission.
    virtual void HideProgress() = 0;
    // `unwritten` of `total` bytes did not reach the line: the device held it past the window's bound,
    // failed, or the port closed during a file. `dropped` is the engine's count since the port opened.
    virtual void ReportUnwritten(std::uint64_t unwritten, std::uint64_t total, std::uint64_t dropped) = 0;
    // At the end of a transmission whose file could not be opened: why, in place of the idle prompt.
    virtual void ReportFileNotSent(const CString& reason) { ShowMessage(reason); }
    // At the end of a file that the device failed under, or the port closed under: `notSent` bytes of
    // the `length` of the file at `path` never went out.
    virtual void ReportFileCutShort(
        const CString& path, std::uint64_t notSent, std::uint64_t length, std::uint64_t dropped)
    {
        (void)path;
        ReportUnwritten(notSent, length, dropped);
    }
};
