// CReceivePipeline: what an instrument window does with the bytes its instrument sends. It counts them,
// records them for debugging, cuts them into received strings that the driver's script rewrites, and
// passes the result on to the window's text, the worksheet and the command file.
//
// The pipeline works in plain mode (every byte is passed on, line by line) or, when the script's
// m_bRegisteredInputStrings is set, in registered mode: a string starts with a byte that selects an
// input string and ends with the end character; only the rewritten output of a selected string is
// passed on. A string that selects no input string, one that grows to m_nMaxStringLength bytes without
// its end character (then part by part) and one still held at ReleaseHeldString are counted and go to
// the client's OnUnmatchedString as they were received, so nothing is held without bound or dropped
// without a word. The records are the window's own and are read at every byte, so Options may change
// them between notifications. The bytes come from the port interface (the input side); everything that
// goes out goes to the one client (IPipelineClient), whose defaults do nothing.
//
// The window's text does not depend on where the reads split the bytes: it is the bytes as shown, with
// control characters as names when they are shown, and without code 0 otherwise; names in the data are
// never decoded.
//
// Timestamps: with a line stamper, each line shown begins with the stamp of the arrival of its first
// byte (in registered mode, of the string's first byte), and with m_bStampColumn the cells of each row
// move one column right behind the same stamp in column 1. Line ends are CR, LF and CR LF, as the
// window shows them, also when a CR LF is split between two reads.
//
// Errors: a script command that raises CInvalidArgException (one that would grow the string past its
// bound among them, see CScript::OutputLimit) loses the string being rewritten, and a cell that cannot
// be written after a TAB loses that cell; either is reported to the client after the handshake, and
// the rest of the received data is processed normally. Nothing else is reported:
// malformed data is data.
//
// Threads: every member runs on the window's thread. OnComMessage is the handler of the engine's
// notification and always sets the handshake, whatever happens inside.
#pragma once

#include "pipeline/CLineStamper.h"
#include "pipeline/PipelineClient.h"
#include "pipeline/PipelinePort.h"
#include "records/CDriverParameter.h"
#include "records/CTerminalParameter.h"
#include "records/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CCommandFile;
class CScript;

class CReceivePipeline {
public:
    // The port, the client and the command file must outlive the pipeline. The command file is the
    // application's file of "^$E" (its IsOpen() is m_bCommandFileOpen); null when the host has none.
    CReceivePipeline(CScript& script, const CTerminalParameter& terminal, const CDriverParameter& driver,
        IPipelinePort& port, IPipelineClient& client, CCommandFile* commandFile = nullptr);
    ~CReceivePipeline();
    CReceivePipeline(const CReceivePipeline&) = delete;
    CReceivePipeline& operator=(const CReceivePipeline&) = delete;

    // ---- Operations ------------------------------------------------------------------------------
    // Handler of kComMessage: runs OnReceive when lParam has bit 4 (kComRxChar), then sets the port's
    // handshake in every case, then reports what went wrong. Returns 1. Never throws.
    long OnComMessage(std::uintptr_t wParam, std::intptr_t lParam);
    // The receive routine: when the port's last event is "characters received", reads and processes
    // everything waiting. No handshake follows. Errors are reported before it returns; never throws.
    void OnReceive();
    // Reads and processes everything waiting whatever the last event was (the rest of a flood, the
    // capture's final drain).
    void ReceiveWaiting();
    // At the end of a capture or when the window closes: a string still waiting for its end character
    // goes to the client as unmatched (UnmatchedCause::Unfinished) and is counted, and the next byte
    // would start a new string. Never throws.
    void ReleaseHeldString();
    // Writes the complete cells of m_strExcel into the client's worksheet.
    void PutExcelText();
    // Sends the next line of the command file (a "D" line first waits out its delay).
    void SendNextCommandLine();
    // A receive is under way (sending a command-file line may run the window's event loop meanwhile).
    bool IsReceiving() const { return m_bReceiving; }
    // Timestamps on (a stamper that outlives the pipeline, or its use ends with null) or off (null).
    void SetLineStamper(CLineStamper* stamper) { m_pStamper = stamper; }
    CLineStamper* LineStamper() const { return m_pStamper; }
    // While a stamper is set: the arrival of the first byte of the line that the last row came from
    // (what a stamp column shows), valid from the row's cells to its EndRow.
    CLineStamper::Clock::time_point LineStart() const { return m_tLineStart; }

    // The form in which a text reaches the window: control characters encoded as names when they are
    // shown; otherwise the text as it is, without code 0 (a script may put one into an output string).
    // Byte by byte, so that the form of a text does not depend on how it was cut into pieces.
    static CString ConvertForDisplay(const CString& text, BOOL showControlChars);

    // ---- State of the window's pipeline (read by the window: debug replay, total-bytes box) -------
    BOOL m_bInString = FALSE;
    BOOL m_bStringSelected = FALSE;
    std::int32_t m_chEnd = 0; // a signed character value
    std::int32_t m_nInputIndex = -1;
    CString m_strReceived;
    CString m_strDisplay;
    CString m_strExcel;
    // 32 bits: a worksheet has more rows than 16 bits count (a sheet that is full goes on in the next).
    DWORD m_nExcelRow = 1;
    DWORD m_nExcelColumn = 1;
    std::vector<DWORD> m_arrDebug; // one element per byte while m_bDebugConnection is set
    std::uint64_t m_nTotalBytes = 0; // 64 bits: a capture of days passes 4 GiB
    BOOL m_bProgress = FALSE; // profile value "Progress"
    BOOL m_bDebugConnection = FALSE; // profile value "DebugConnection"
    BOOL m_bStampColumn = FALSE; // with a stamper: the stamp in the first cell of each row

    // Strings that went to OnUnmatchedString, by cause, for the life of the window.
    struct UnmatchedCounts {
        std::uint64_t noInputString = 0;
        std::uint64_t tooLong = 0;
        std::uint64_t unfinished = 0;
        std::uint64_t Total() const { return noInputString + tooLong + unfinished; }
    };
    UnmatchedCounts m_unmatched;

    // The most that a string in registered mode may hold, its end character included: a string that
    // reaches it without that character goes out part by part (UnmatchedCause::TooLong). At least 2.
    static constexpr std::size_t kMaxStringLength = 1u << 20;
    std::size_t m_nMaxStringLength = kMaxStringLength;

    // Bytes handled in one turn of the window's event loop when the client has a timer; the rest is taken up
    // in the next turn, so that an instrument that never pauses cannot hold the window's thread for ever.
    static constexpr std::size_t kBytesPerTurn = 1u << 20;

private:
    void Receive();
    template <class Work> void Guarded(Work work);
    void RunPasses();
    bool ContinueLater();
    bool WritesCells() const { return m_driver.m_bExcel && m_client.HasCells(); }
    void WriteExcel();
    std::size_t TakeOrdinaryRun(const char* bytes, std::size_t n);
    void OneByte(int c);
    // Collects bytes of the string in progress, handing the part held out whenever it is full.
    void Collect(const char* bytes, std::size_t n);
    void CutHeldString();
    void ReportUnmatched(UnmatchedCause cause);
    static bool NeedsConversion(const CString& text, BOOL showControlChars);
    void FlushDisplay();
    // Puts shown bytes into m_strDisplay, a stamp first at each line start (lineStart: the arrival of
    // the line's first byte).
    void Show(const char* bytes, std::size_t n, CLineStamper::Clock::time_point lineStart);
    void StartLine(CLineStamper::Clock::time_point lineStart);
    CLineStamper::Clock::time_point ArrivalAt(std::size_t offset);
    void SetStampedCell(DWORD row, DWORD column, const CString& text);
    void SendCommandLine(CString line);
    void OnCommandDelayElapsed();
    void NoteError(const char* what);
    void ReportErrors();

    CScript& m_script;
    const CTerminalParameter& m_terminal;
    const CDriverParameter& m_driver;

    IPipelinePort& m_port;
    IPipelineClient& m_client;
    CCommandFile* m_pCommandFile;

    CString m_strOutput; // output string of the string just completed
    bool m_bStringCut = false; // the string in progress grew too long: the rest goes out unmatched
    std::vector<CString> m_arrErrors; // reported after the handshake
    std::size_t m_nErrorsDropped = 0;

    // A delay line is being waited out; line ends that arrive meanwhile wait for their line in order.
    bool m_bContinuePending = false;
    bool m_bReceiving = false;
    bool m_bCommandDelay = false;

    // Timestamps: where the pass is in its read, when that read was made, the shown line's state.
    CLineStamper* m_pStamper = nullptr;
    const ByteArrivals* m_pArrivals = nullptr; // of the read being processed
    std::size_t m_nMarkCursor = 0;
    std::size_t m_nReadOffset = 0;
    CLineStamper::Clock::time_point m_tRead;
    CLineStamper::Clock::time_point m_tLineStart;
    CLineStamper::Clock::time_point m_tStringStart;
    bool m_bAtLineStart = true;
    bool m_bAfterCr = false;
    bool m_bRowStamped = false;
    std::size_t m_nLineEndsWaiting = 0;
    // Timer callbacks hold a weak reference, so one that fires after the pipeline is gone does nothing.
    std::shared_ptr<CReceivePipeline*> m_pAlive;
};
