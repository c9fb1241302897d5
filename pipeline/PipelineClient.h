// IPipelineClient: everything the receive pipeline hands to its host (the instrument window, the
// headless capture, a test or a benchmark): the text for the window, the received count, worksheet
// cells, command-file lines to send, the document's modified flag, errors, the strings the script did
// not rewrite, and a timer. A host implements the one interface and passes itself to the pipeline;
// what it does not care about keeps the default, which does nothing.
//
// Errors: SetCell may throw a std::exception when a cell cannot be written; the pipeline reports it
// through ReportError (a cell after a TAB) or drops it (the last cell of a row). No other member may
// throw; the pipeline survives one that does, but the rest of that report or pass is lost.
//
// Threads: every member is called on the window's thread, the one that calls the pipeline; StartTimer's
// callback must run there too. ReportError is called only after the handshake of the notification that
// met the error has been set, so a host may show it in a dialog without holding up the line.
#pragma once

#include "records/Types.h"

#include <cstdint>
#include <functional>

// Why a received string went out without being rewritten (IPipelineClient::OnUnmatchedString).
enum class UnmatchedCause {
    NoInputString, // its first byte selected no input string
    TooLong, // no end character came within CReceivePipeline::m_nMaxStringLength bytes: the part held
    Unfinished, // its end character had not come when the capture ended or the window closed
};

class IPipelineClient {
public:
    virtual ~IPipelineClient() = default;

    // Appends text at the very end of the window, without undo. The text is already in the form the
    // window shows (control characters as names or as raw bytes); it is never empty.
    virtual void AppendDisplayText(const CString& text) = 0;

    // Every byte read from the port, exactly as read (zero bytes and the bytes of a break or overrun
    // that are thrown away included), before anything else is done with them: the raw log.
    virtual void ReceivedRaw(const CString& bytes) { (void)bytes; }

    // Bytes received so far (the main frame's status-bar pane 1), in 64 bits; called only while the
    // profile's "Progress" value is set.
    virtual void ShowReceivedCount(std::uint64_t totalBytes) { (void)totalBytes; }

    // Whether the host has a worksheet (the window's Excel object). Cells are written only while this
    // is true and the driver's m_bExcel is set.
    virtual bool HasCells() const { return false; }
    // Writes text into the cell (row, column); both count from 1, in 32 bits.
    virtual void SetCell(DWORD row, DWORD column, const CString& text)
    {
        (void)row;
        (void)column;
        (void)text;
    }
    // Row `row` got its last cell (a CR ended it); later cells go to the following rows. A host that
    // writes rows out as a whole (the capture's CSV file) writes it now.
    virtual void EndRow(DWORD row) { (void)row; }

    // Sends a command-file line through the engine's SendCommand, so that special commands in the line
    // take effect.
    virtual BOOL SendCommand(CString command)
    {
        (void)command;
        return FALSE;
    }

    // The document's modified flag: a window that feeds a worksheet keeps its document unmodified, so
    // that closing it asks nothing.
    virtual void SetModifiedFlag(BOOL modified) { (void)modified; }

    // A string of registered mode that the script did not rewrite, exactly as it was collected (raw
    // bytes, never empty; zero bytes are never collected): with NoInputString from its first byte
    // through its end character, with TooLong or Unfinished the part held, which a TooLong string's
    // later parts follow. It is counted in CReceivePipeline::m_unmatched before the call; the text of
    // output strings before it has already been appended, so a window that shows it keeps the order
    // (CReceivePipeline::ConvertForDisplay gives it the form of the window's text). It never reaches
    // the worksheet.
    virtual void OnUnmatchedString(const CString& received, UnmatchedCause cause)
    {
        (void)received;
        (void)cause;
    }

    // An error that cost a received string (a script command that raised the invalid-argument error)
    // or a cell. Several reports may follow one notification.
    virtual void ReportError(const CString& message) = 0;

    // Calls `callback` once, `milliseconds` from now, from the window's event loop; timers started for
    // the same moment run in the order they were started. False when the host has no event loop to
    // run it: the pipeline then blocks for a delay line and handles a flood in one go. The callback
    // does not throw.
    virtual bool StartTimer(unsigned long milliseconds, std::function<void()> callback)
    {
        (void)milliseconds;
        (void)callback;
        return false;
    }
};
