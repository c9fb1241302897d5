// Transmission: typed characters, command strings with their special commands, and file sending with
// its progress, all on the window's thread; the file thread itself is CFileSender.
#include "comm/CCommTransmitter.h"

#include "comm/CCommShared.h"
#include "comm/CCommandFile.h"
#include "comm/CFileSender.h"
#include "comm/CParseCommand.h"
#include "comm/CSerialRecord.h"
#include "comm/EchoSink.h"
#include "comm/SerialNumberSource.h"
#include "comm/TransmitStatus.h"
#include "records/CTerminalParameter.h"
#include "records/DriverDirectory.h"
#include "records/Trace.h"
#include "res/Strings.h"

#include <algorithm>
#include <cstdio>

CCommTransmitter::CCommTransmitter(CCommShared& shared)
    : m_shared(shared)
{
}

CCommTransmitter::~CCommTransmitter() = default;

bool CCommTransmitter::IsOpen() const
{
    return m_shared.m_hComm.load() >= 0;
}

BOOL CCommTransmitter::OnChar(unsigned c)
{
    const char ch = static_cast<char>(c & 0xFF);
    // While a file goes out the file thread is the only writer; the character follows the file as typed.
    if (m_bSendingFile) {
        m_strHeldBack += ch;
        return TRUE;
    }
    if (!IsOpen())
        return TRUE;
    CString text(1, ch);
    if (ch == '\r' && m_pTerminal && m_pTerminal->m_bTransmitCrLf)
        text += '\n';
    Transmit(text);
    if (m_pTerminal && m_pTerminal->m_bLocalEcho && m_pEchoSink)
        m_pEchoSink->Echo(text);
    return TRUE;
}

BOOL CCommTransmitter::SendCommand(CString command)
{
    if (m_bSendingFile) {
        m_strHeldBack += command;
        return TRUE;
    }
    for (;;) {
        // "^$E" is carried out first wherever it stands; of the other two the one that stands first.
        const char* mark = CParseCommand::NextMark(command);
        if (!mark) {
            Transmit(command);
            return TRUE;
        }
        CString before, argument, rest;
        if (CParseCommand::Parse(mark, command, before, argument, rest) < 0) {
            // A mark without its partner is no special command: the string goes out as it stands, once,
            // and nothing is started.
            Transmit(before);
            Transmit(argument);
            return TRUE;
        }
        if (mark == kMarkFile) {
            Transmit(before);
            if (StartFileSend(argument)) {
                // What follows the file is held back unprocessed, as if it had been typed meanwhile.
                m_strHeldBack += command;
                return TRUE;
            }
        } else if (mark == kMarkSerialNumber) {
            Transmit(before);
            std::optional<std::uint32_t> number;
            if (m_pSerialNumberSource)
                number = m_pSerialNumberSource->AskSerialNumber();
            if (!number)
                return TRUE; // cancelled: nothing more of the command string goes out
            CSerialRecord builder;
            CString record;
            builder.BuildSerialRecord(record, argument, *number);
            Transmit(record);
        } else {
            // The text before "^$E" is discarded; the command file's lines are sent by the receive pipeline.
            if (m_pCommandFile) {
                std::string path = DriverPath(argument);
                if (!m_pCommandFile->Open(path))
                    TraceLine("comm", "cannot open the command file " + path);
            }
        }
    }
}

BOOL CCommTransmitter::StartFileSend(CString path)
{
    if (path.empty())
        return FALSE;
    // One transmission at a time: a second file thread would be a second writer of the line.
    if (m_bSendingFile)
        return FALSE;
    if (!m_pSendThread)
        m_pSendThread = std::make_unique<CFileSender>(m_shared, *this);
    if (m_pTransmitStatus)
        m_pTransmitStatus->ShowProgress();
    m_strHeldBack.clear();
    m_bSendingFile = true;
    m_timeStart = std::time(nullptr);
    m_strFileName = path;
    m_shared.m_bStopTransmission = false;
    m_shared.m_nFileUnwritten = 0;
    if (!m_pSendThread->Start(path)) {
        m_bSendingFile = false;
        if (m_pTransmitStatus)
            m_pTransmitStatus->HideProgress();
        return FALSE;
    }
    return TRUE;
}

BOOL CCommTransmitter::OnSendProgress(std::uintptr_t sent, std::intptr_t total)
{
    if (!m_pTransmitStatus)
        return TRUE;
    // A stream (total -1) has no length to take a share of: its bytes so far stand in the message.
    if (total < 0)
        m_pTransmitStatus->ShowMessage(
            "Sending file " + m_strFileName + ": " + std::to_string(sent) + " bytes");
    else
        m_pTransmitStatus->ShowMessage("Sending file " + m_strFileName);
    // Chunks are counted whole, so the count passes the length at the end; an empty file is all sent.
    int percent = total < 0 ? 0 : 100;
    if (total > 0)
        percent = static_cast<int>(
            std::min<std::uintmax_t>(100, sent * 100u / static_cast<std::uintmax_t>(total)));
    m_pTransmitStatus->SetProgress(percent);
    long long elapsed = std::max<long long>(0, static_cast<long long>(std::time(nullptr) - m_timeStart));
    char text[16];
    std::snprintf(
        text, sizeof text, "%02lld:%02lld:%02lld", elapsed / 3600 % 24, elapsed / 60 % 60, elapsed % 60);
    m_pTransmitStatus->ShowElapsed(text);
    return TRUE;
}

BOOL CCommTransmitter::OnEndOfTransmission()
{
    // The thread posted this as its last act; joining it leaves no thread behind for the next file.
    JoinFileThread();
    const std::string openError = m_pSendThread ? m_pSendThread->TakeOpenError() : std::string();
    m_bSendingFile = false;
    CString held;
    held.swap(m_strHeldBack);
    Transmit(held);
    if (m_pTransmitStatus) {
        // A file that did not open says so; the operator would otherwise take the idle prompt for success.
        if (openError.empty())
            m_pTransmitStatus->ShowMessage(LoadString(strid::kIdleMessage));
        else
            m_pTransmitStatus->ReportFileNotSent(openError);
        m_pTransmitStatus->HideProgress();
        if (std::uint64_t lost = m_shared.m_nFileUnwritten.exchange(0); lost > 0) {
            const FileSendResult* result = LastFileResult();
            const std::uint64_t length = result ? std::max(result->length, lost) : lost;
            m_pTransmitStatus->ReportFileCutShort(
                m_strFileName, lost, length, m_shared.m_nDroppedWrites.load());
        }
    }
    return TRUE;
}

void CCommTransmitter::StopTransmission()
{
    m_shared.m_bStopTransmission = true;
    if (m_pSendThread)
        m_pSendThread->Wake();
}

const FileSendResult* CCommTransmitter::LastFileResult() const
{
    if (!m_pSendThread || m_pSendThread->Result().end == FileSendResult::End::None)
        return nullptr;
    return &m_pSendThread->Result();
}

void CCommTransmitter::JoinFileThread()
{
    if (m_pSendThread)
        m_pSendThread->Join();
}
