// The receive pipeline of an instrument window: passes over the waiting bytes, one byte at a time.
#include "pipeline/CReceivePipeline.h"

#include "comm/CCommandFile.h"
#include "comm/NotifyTarget.h"
#include "records/CInvalidArgException.h"
#include "records/Trace.h"
#include "script/CParse.h"
#include "script/CScript.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

namespace {

constexpr int kCR = 13;
constexpr int kLF = 10;
constexpr int kTab = 9;

// Codes of the terminal control's own break and overrun events; their bytes are thrown away.
constexpr WORD kEventBreak = 7;
constexpr WORD kEventOverrun = 1001;

// Errors kept for one report; a flood of failing strings gives one summary line for the rest.
constexpr std::size_t kMaxErrorsPerReport = 16;

// How much of an unmatched string the "script" trace shows.
constexpr std::size_t kTracedBytes = 200;

// The number after the "D" of a delay line, read like "%lu": white space first, then decimal digits;
// no number gives 0. A minus sign also gives 0 rather than a wrapped delay of weeks, and a number too
// large for 32 bits stops at the largest.
unsigned long ParseDelay(const CString& line)
{
    std::size_t i = 1;
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r')))
        ++i;
    if (i < line.size() && line[i] == '+')
        ++i;
    unsigned long long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned>(line[i] - '0');
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    return static_cast<unsigned long>(value);
}

// The first CR or LF in bytes[from, n), or n. Eight bytes at a time while none of them is either: with
// a stamp on every line of a flood, a loop over single bytes showed in the capture's rate.
std::size_t FindLineEnd(const char* bytes, std::size_t from, std::size_t n)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const auto hasZeroByte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    std::size_t at = from;
    for (; at + 8 <= n; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        if (hasZeroByte(word ^ (kOnes * kCR)) || hasZeroByte(word ^ (kOnes * kLF)))
            break;
    }
    while (at < n && bytes[at] != kCR && bytes[at] != kLF)
        ++at;
    return at;
}

} // namespace

CReceivePipeline::CReceivePipeline(CScript& script, const CTerminalParameter& terminal,
    const CDriverParameter& driver, IPipelinePort& port, IPipelineClient& client, CCommandFile* commandFile)
    : m_script(script)
    , m_terminal(terminal)
    , m_driver(driver)
    , m_port(port)
    , m_client(client)
    , m_pCommandFile(commandFile)
    , m_pAlive(std::make_shared<CReceivePipeline*>(this))
{
}

CReceivePipeline::~CReceivePipeline() = default;

template <class Work> void CReceivePipeline::Guarded(Work work)
{
    try {
        work();
    } catch (const std::exception& e) {
        NoteError(e.what());
    } catch (...) {
        NoteError("unknown error");
    }
}

long CReceivePipeline::OnComMessage(std::uintptr_t, std::intptr_t lParam)
{
    if (lParam & kComRxChar)
        Guarded([this] { Receive(); });
    // Set before anything is reported: a window that shows the error in a modal box must not hold the
    // watch thread meanwhile.
    m_port.SetHandshake();
    ReportErrors();
    return 1;
}

void CReceivePipeline::OnReceive()
{
    Guarded([this] { Receive(); });
    ReportErrors();
}

void CReceivePipeline::ReceiveWaiting()
{
    Guarded([this] {
        if (!m_bReceiving && m_port.GetInputCount() > 0)
            RunPasses();
    });
    ReportErrors();
}

void CReceivePipeline::Receive()
{
    // A receive that runs while another one is under way (sending a command-file line ran the event
    // loop) reads nothing: the pass under way still holds earlier bytes and takes the new ones next.
    if (m_bReceiving)
        return;
    const WORD event = m_port.GetLastEvent();
    if (event == kEventBreak || event == kEventOverrun) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (m_port.GetInputCount() > 0) {
            const CString thrownAway = m_port.ReadAvailable();
            if (thrownAway.empty())
                break;
            m_client.ReceivedRaw(thrownAway);
        }
        return;
    }
    if (event != kEventRxChar || m_port.GetInputCount() == 0)
        return;
    RunPasses();
}

void CReceivePipeline::RunPasses()
{
    // Each pass reads what waits with one read. Text left without a line end at the end of a pass goes
    // to the window at once. Passes go on while bytes wait. With a timer, a flood is handled a budget
    // at a time: the rest is taken up from the window's event loop, so the window stays live and no
    // byte waits for a notification that may never come.
    m_bReceiving = true;
    struct EndOfReceive {
        bool& receiving;
        ~EndOfReceive() { receiving = false; }
    } endOfReceive { m_bReceiving };
    std::size_t done = 0;
    for (;;) {
        CString data = m_port.ReadAvailable();
        const std::size_t n = data.size();
        if (n > 0)
            m_client.ReceivedRaw(data);
        if (m_pStamper) {
            m_tRead = CLineStamper::Clock::now();
            m_pArrivals = &m_port.LastArrivals();
            m_nMarkCursor = 0;
        }
        m_nTotalBytes += n;
        if (m_bProgress)
            m_client.ShowReceivedCount(m_nTotalBytes);
        const char* bytes = data.data();
        std::size_t i = 0;
        while (i < n) {
            // One failing string (or cell) costs only itself; the bytes after it are still processed.
            try {
                m_nReadOffset = i;
                i += TakeOrdinaryRun(bytes + i, n - i);
                m_nReadOffset = i;
                if (i < n)
                    OneByte(static_cast<signed char>(bytes[i++]));
            } catch (const std::exception& e) {
                NoteError(e.what());
            }
        }
        FlushDisplay();
        done += n;
        if (n == 0 || m_port.GetInputCount() == 0)
            return;
        if (done >= kBytesPerTurn && ContinueLater())
            return;
    }
}

bool CReceivePipeline::ContinueLater()
{
    if (m_bContinuePending)
        return true;
    std::weak_ptr<CReceivePipeline*> alive = m_pAlive;
    m_bContinuePending = m_client.StartTimer(0, [alive] {
        if (auto self = alive.lock()) {
            (*self)->m_bContinuePending = false;
            (*self)->ReceiveWaiting();
        }
    });
    return m_bContinuePending;
}

std::size_t CReceivePipeline::TakeOrdinaryRun(const char* bytes, std::size_t n)
{
    // Bytes that no step but collecting cares about are taken together, with the effect that One byte
    // would have on each: in a registered string every byte but zero and the end character, in plain
    // mode every byte but zero, CR, LF and the end character. The debug record takes bytes one by one.
    if (m_bDebugConnection)
        return 0;
    const char end = static_cast<char>(m_chEnd);
    std::size_t i = 0;
    if (m_script.m_bRegisteredInputStrings != 0) {
        if (!m_bInString)
            return 0;
        // The run ends at the end character or at a zero byte, whichever comes first.
        const void* endAt = std::memchr(bytes, end, n);
        i = endAt ? static_cast<std::size_t>(static_cast<const char*>(endAt) - bytes) : n;
        if (const void* zeroAt = std::memchr(bytes, 0, i))
            i = static_cast<std::size_t>(static_cast<const char*>(zeroAt) - bytes);
        Collect(bytes, i);
        return i;
    }
    while (i < n && bytes[i] != 0 && bytes[i] != kCR && bytes[i] != kLF && bytes[i] != end)
        ++i;
    if (i == 0)
        return 0;
    if (m_pStamper) {
        // A run holds no line end: at most the stamp in front of it.
        if (m_bAtLineStart)
            StartLine(ArrivalAt(m_nReadOffset));
        m_bAfterCr = false;
    }
    m_strDisplay.append(bytes, i);
    if (WritesCells())
        m_strExcel.append(bytes, i);
    if (m_driver.m_bExcel)
        m_client.SetModifiedFlag(FALSE);
    return i;
}

void CReceivePipeline::OneByte(int c)
{
    // Zero bytes are neither shown, recorded, assembled nor counted.
    if (c == 0) {
        --m_nTotalBytes;
        return;
    }
    if (m_bDebugConnection)
        m_arrDebug.push_back(static_cast<DWORD>(c));

    const bool registered = m_script.m_bRegisteredInputStrings != 0;
    const bool excel = WritesCells();
    if (!registered) {
        const char ch = static_cast<char>(c);
        if (m_pStamper)
            Show(&ch, 1, ArrivalAt(m_nReadOffset));
        else
            m_strDisplay.push_back(ch);
        if (excel) {
            if (c == kCR || c == m_chEnd) {
                m_strExcel.push_back(static_cast<char>(c));
                WriteExcel();
            } else if (c != kLF) {
                m_strExcel.push_back(static_cast<char>(c));
            }
        }
    } else if (!m_bInString) {
        if (c == m_chEnd)
            return;
        m_bInString = TRUE;
        if (m_pStamper)
            m_tStringStart = ArrivalAt(m_nReadOffset);
        m_strReceived.clear();
        m_strExcel.clear();
        char chEnd = static_cast<char>(m_chEnd);
        int index = m_nInputIndex;
        m_bStringSelected = m_script.FindInputString(static_cast<char>(c), chEnd, index);
        m_chEnd = static_cast<signed char>(chEnd);
        m_nInputIndex = index;
        m_bStringCut = false;
        // An unselected string is collected too, to be handed out as it came.
        const char first = static_cast<char>(c);
        Collect(&first, 1);
        return;
    } else {
        const char ch = static_cast<char>(c);
        if (c != m_chEnd) {
            Collect(&ch, 1);
            return;
        }
        // The end character always fits: a part held that reached the bound went out at once.
        m_strReceived.push_back(ch);
        // The string state is reset before the commands run, so a failing command loses only this
        // string and the next one is assembled normally.
        const bool selected = m_bStringSelected != FALSE;
        m_bInString = FALSE;
        m_bStringSelected = FALSE;
        m_strOutput.clear();
        if (!selected) {
            ReportUnmatched(m_bStringCut ? UnmatchedCause::TooLong : UnmatchedCause::NoInputString);
            m_bStringCut = false;
        } else if (!m_script.m_arrSequences.empty()) {
            m_strOutput.assign(m_strReceived);
            m_script.ExecuteSequence(m_nInputIndex, m_strOutput);
            if (m_strOutput.empty())
                throw CInvalidArgException("The command sequence of input string "
                    + std::to_string(m_nInputIndex) + " left the output string empty.");
            c = static_cast<signed char>(m_strOutput.back());
            // Appended rather than put in place of the waiting text: an earlier output string without
            // a line end is still waiting for the end of the pass and must not be lost.
            if (m_pStamper)
                Show(m_strOutput.data(), m_strOutput.size(), m_tStringStart);
            else
                m_strDisplay += m_strOutput;
        }
        m_tLineStart = m_tStringStart;
        if (excel) {
            m_strExcel = m_strOutput;
            WriteExcel();
        }
    }

    if (c == kCR) {
        if (m_terminal.m_bReceiveCrLf)
            m_strDisplay.push_back(static_cast<char>(kLF));
        FlushDisplay();
    } else if (c == m_chEnd) {
        FlushDisplay();
    }
    if (m_driver.m_bExcel)
        m_client.SetModifiedFlag(FALSE);
    if (c == kCR && m_terminal.m_bReceiveCrLf)
        c = kLF;
    if (c == kLF && m_pCommandFile && m_pCommandFile->IsOpen())
        SendNextCommandLine();
}

void CReceivePipeline::Collect(const char* bytes, std::size_t n)
{
    const std::size_t most = std::max<std::size_t>(2, m_nMaxStringLength);
    if (m_strReceived.size() + n < most) {
        m_strReceived.append(bytes, n);
        return;
    }
    for (;;) {
        const std::size_t held = m_strReceived.size();
        const std::size_t take = std::min(n, held < most ? most - held : 0);
        m_strReceived.append(bytes, take);
        bytes += take;
        n -= take;
        if (m_strReceived.size() < most)
            return;
        CutHeldString();
        if (n == 0)
            return;
    }
}

void CReceivePipeline::CutHeldString()
{
    // A selected string that grew too long is no longer rewritten: its parts, the rest up to its end
    // character included, go out as they came.
    if (m_bStringSelected) {
        m_bStringSelected = FALSE;
        m_bStringCut = true;
    }
    ReportUnmatched(m_bStringCut ? UnmatchedCause::TooLong : UnmatchedCause::NoInputString);
}

void CReceivePipeline::ReportUnmatched(UnmatchedCause cause)
{
    if (m_strReceived.empty())
        return;
    // Output strings received before it reach the window first.
    FlushDisplay();
    switch (cause) {
    case UnmatchedCause::NoInputString:
        ++m_unmatched.noInputString;
        break;
    case UnmatchedCause::TooLong:
        ++m_unmatched.tooLong;
        break;
    case UnmatchedCause::Unfinished:
        ++m_unmatched.unfinished;
        break;
    }
    if (TraceEnabled("script")) {
        const CString end = CParse::Encode(CString(1, static_cast<char>(m_chEnd)));
        std::string why = "matched no input string";
        if (cause == UnmatchedCause::TooLong)
            why = "reached " + std::to_string(std::max<std::size_t>(2, m_nMaxStringLength))
                + " bytes without its end character " + end + ", not rewritten";
        else if (cause == UnmatchedCause::Unfinished)
            why = "had not got its end character " + end + " at the end, not rewritten";
        CString shown = CParse::Encode(std::string_view(m_strReceived).substr(0, kTracedBytes));
        if (m_strReceived.size() > kTracedBytes)
            shown += "... (" + std::to_string(m_strReceived.size()) + " bytes)";
        TraceLine("script", "received string " + why + ": " + shown);
    }
    // Handed over from a string of its own, so that a client that throws leaves nothing held.
    CString held;
    held.swap(m_strReceived);
    m_client.OnUnmatchedString(held, cause);
    held.clear();
    m_strReceived.swap(held);
}

void CReceivePipeline::ReleaseHeldString()
{
    Guarded([this] {
        if (m_bInString)
            ReportUnmatched(UnmatchedCause::Unfinished);
        m_bInString = FALSE;
        m_bStringSelected = FALSE;
        m_bStringCut = false;
        m_strReceived.clear();
        FlushDisplay();
    });
    ReportErrors();
}

void CReceivePipeline::WriteExcel()
{
    // Whatever the worksheet throws, the line still reaches the window and the command file.
    Guarded([this] { PutExcelText(); });
}

void CReceivePipeline::PutExcelText()
{
    if (!m_client.HasCells())
        return;
    CParse().DecodeControlCodes(m_strExcel);
    // Only the text up to the first CR counts: the CR ends the row and empties m_strExcel. Text after
    // the last TAB without a CR is no cell.
    const void* crAt = std::memchr(m_strExcel.data(), kCR, m_strExcel.size());
    const std::size_t rowEnd = crAt
        ? static_cast<std::size_t>(static_cast<const char*>(crAt) - m_strExcel.data())
        : m_strExcel.size();
    CString cell;
    std::size_t i = 0;
    while (const void* tabAt = std::memchr(m_strExcel.data() + i, kTab, rowEnd - i)) {
        const auto tab = static_cast<std::size_t>(static_cast<const char*>(tabAt) - m_strExcel.data());
        cell.assign(m_strExcel, i, tab - i);
        // A cell that cannot be written is reported and skipped; the walk goes on so that the rest of
        // the row lands in its own columns and m_strExcel is still emptied by its CR.
        try {
            SetStampedCell(m_nExcelRow, m_nExcelColumn, cell);
        } catch (const std::exception& e) {
            NoteError(e.what());
        }
        ++m_nExcelColumn;
        i = tab + 1;
    }
    if (!crAt)
        return;
    cell.assign(m_strExcel, i, rowEnd - i);
    // A failed write at the end of a row is dropped; the row still advances.
    const DWORD row = m_nExcelRow;
    try {
        SetStampedCell(row, m_nExcelColumn, cell);
        m_client.EndRow(row);
    } catch (const std::exception& e) {
        TraceLine("pipeline", std::string("cell write at the end of a row failed: ") + e.what());
    }
    m_bRowStamped = false;
    ++m_nExcelRow;
    m_nExcelColumn = 1;
    m_strExcel.clear();
}

void CReceivePipeline::SetStampedCell(DWORD row, DWORD column, const CString& text)
{
    if (!m_pStamper || !m_bStampColumn) {
        m_client.SetCell(row, column, text);
        return;
    }
    // Marked first: a stamp cell that fails is not tried again for every cell of its row.
    if (!m_bRowStamped) {
        m_bRowStamped = true;
        m_client.SetCell(row, 1, m_pStamper->Stamp(m_tLineStart));
    }
    m_client.SetCell(row, column + 1, text);
}

void CReceivePipeline::SendNextCommandLine()
{
    if (!m_pCommandFile)
        return;
    if (m_bCommandDelay) {
        // Its line comes after the one the running delay stands before.
        ++m_nLineEndsWaiting;
        return;
    }
    CString line = m_pCommandFile->ReadLine();
    if (!line.empty() && line[0] == 'D') {
        const unsigned long delay = ParseDelay(line);
        std::weak_ptr<CReceivePipeline*> alive = m_pAlive;
        m_bCommandDelay = m_client.StartTimer(delay, [alive] {
            if (auto self = alive.lock())
                (*self)->OnCommandDelayElapsed();
        });
        if (m_bCommandDelay)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        line = m_pCommandFile->ReadLine();
    }
    SendCommandLine(std::move(line));
}

void CReceivePipeline::OnCommandDelayElapsed()
{
    Guarded([this] {
        m_bCommandDelay = false;
        // The line after a delay line takes its place and is sent whatever it holds.
        if (m_pCommandFile && m_pCommandFile->IsOpen())
            SendCommandLine(m_pCommandFile->ReadLine());
        while (!m_bCommandDelay && m_nLineEndsWaiting > 0) {
            --m_nLineEndsWaiting;
            if (m_pCommandFile && m_pCommandFile->IsOpen())
                SendNextCommandLine();
        }
    });
    ReportErrors();
}

void CReceivePipeline::SendCommandLine(CString line)
{
    // Sent as read: names of control codes in the line stay as they are.
    line.push_back('\r');
    if (m_terminal.m_bTransmitCrLf)
        line.push_back('\n');
    m_client.SendCommand(std::move(line));
}

void CReceivePipeline::FlushDisplay()
{
    if (m_strDisplay.empty())
        return;
    // Most lines hold nothing to convert; they go out as they are, without a copy.
    if (NeedsConversion(m_strDisplay, m_terminal.m_bShowControlChars))
        m_client.AppendDisplayText(ConvertForDisplay(m_strDisplay, m_terminal.m_bShowControlChars));
    else
        m_client.AppendDisplayText(m_strDisplay);
    m_strDisplay.clear();
}

CLineStamper::Clock::time_point CReceivePipeline::ArrivalAt(std::size_t offset)
{
    if (!m_pArrivals || m_pArrivals->empty())
        return m_tRead;
    // The pass asks in the order of the bytes: a cursor walks the marks once per read.
    const ByteArrivals& marks = *m_pArrivals;
    if (m_nMarkCursor >= marks.size() || marks[m_nMarkCursor].offset > offset)
        m_nMarkCursor = 0;
    while (m_nMarkCursor + 1 < marks.size() && marks[m_nMarkCursor + 1].offset <= offset)
        ++m_nMarkCursor;
    return marks[m_nMarkCursor].offset <= offset ? marks[m_nMarkCursor].time : m_tRead;
}

void CReceivePipeline::StartLine(CLineStamper::Clock::time_point lineStart)
{
    m_tLineStart = lineStart;
    m_pStamper->AppendPrefix(m_strDisplay, lineStart);
    m_bAtLineStart = false;
}

void CReceivePipeline::Show(const char* bytes, std::size_t n, CLineStamper::Clock::time_point lineStart)
{
    std::size_t i = 0;
    while (i < n) {
        if (m_bAtLineStart) {
            // The LF of a CR LF belongs to the line the CR ended.
            if (bytes[i] == kLF && m_bAfterCr) {
                m_strDisplay.push_back(bytes[i++]);
                m_bAfterCr = false;
                continue;
            }
            StartLine(lineStart);
        }
        std::size_t end = FindLineEnd(bytes, i, n);
        if (end < n) {
            m_bAtLineStart = true;
            m_bAfterCr = bytes[end] == kCR;
            ++end;
            // A CR LF together goes in with its line.
            if (m_bAfterCr && end < n && bytes[end] == kLF) {
                m_bAfterCr = false;
                ++end;
            }
        } else {
            m_bAfterCr = false;
        }
        m_strDisplay.append(bytes + i, end - i);
        i = end;
    }
}

bool CReceivePipeline::NeedsConversion(const CString& text, BOOL showControlChars)
{
    if (showControlChars) {
        for (char ch : text)
            if (static_cast<unsigned char>(ch) < 32)
                return true;
        return false;
    }
    // memchr looks at many bytes at a time; with a stamp on every line, a loop over the bytes showed in
    // a flood.
    return std::memchr(text.data(), 0, text.size()) != nullptr;
}

CString CReceivePipeline::ConvertForDisplay(const CString& text, BOOL showControlChars)
{
    if (showControlChars)
        return CParse::Encode(text);
    // Names in angle brackets stay as they came: decoding them would make the text depend on whether a
    // name arrived in one read or was cut between two. Only a code 0, which the window cannot hold,
    // is left out, and nothing after it with it.
    CString shown(text);
    shown.erase(std::remove(shown.begin(), shown.end(), '\0'), shown.end());
    return shown;
}

void CReceivePipeline::NoteError(const char* what)
{
    TraceLine("pipeline", std::string("error: ") + what);
    if (m_arrErrors.size() < kMaxErrorsPerReport)
        m_arrErrors.emplace_back(what);
    else
        ++m_nErrorsDropped;
}

void CReceivePipeline::ReportErrors()
{
    if (m_arrErrors.empty())
        return;
    std::vector<CString> errors;
    errors.swap(m_arrErrors);
    const std::size_t dropped = m_nErrorsDropped;
    m_nErrorsDropped = 0;
    // The client must not throw, but one that does must not take the window's handler with it.
    try {
        for (const CString& message : errors)
            m_client.ReportError(message);
        if (dropped > 0)
            m_client.ReportError(
                std::to_string(dropped) + " further errors of the same kind were not shown.");
    } catch (...) {
        TraceLine("pipeline", "the client threw while an error was reported");
    }
}
