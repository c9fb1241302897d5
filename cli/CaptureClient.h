// CCaptureClient: the receive pipeline's client in `vantrix-cli capture`: the window's text and the
// errors go to the capture's output, cells to the worksheet files that were asked for (CSV, .xlsx),
// unmatched strings to the file of --unmatched, command-file lines to the engine, and timers to the
// capture's loop.
//
// Threads: the capture loop's thread only.
#pragma once

#include "cli/CaptureCells.h"
#include "cli/CaptureLoop.h"
#include "cli/CaptureOutput.h"
#include "cli/CapturePublish.h"
#include "cli/CaptureUnmatched.h"
#include "comm/CComm.h"
#include "pipeline/CRawLog.h"
#include "pipeline/PipelineClient.h"

#include <iostream>

namespace cli {

class CCaptureClient : public IPipelineClient {
public:
    // `cells` is null when neither --cells nor --xlsx was asked for.
    CCaptureClient(CCaptureOutput& output, CCaptureCells* cells, CComm& comm, CCaptureLoop& loop)
        : m_output(output)
        , m_pCells(cells)
        , m_comm(comm)
        , m_loop(loop)
    {
    }

    // The raw log (--raw); a write that fails stops it with a word on standard error, and the capture
    // goes on.
    void SetRawLog(CRawLog* log) { m_pRawLog = log; }
    void ReceivedRaw(const CString& bytes) override
    {
        if (m_pRawLog && !m_pRawLog->Stopped() && !m_pRawLog->Write(bytes.data(), bytes.size()))
            std::cerr << "capture: the raw log stopped: " << m_pRawLog->Error() << "\n";
    }
    void AppendDisplayText(const CString& text) override { m_output.AppendDisplayText(text); }
    void ReportError(const CString& message) override { m_output.ReportError(message); }
    // The broker's rows (--publish); null when not asked for.
    void SetPublish(CCapturePublish* publish) { m_pPublish = publish; }
    bool HasCells() const override { return (m_pCells && m_pCells->Active()) || m_pPublish; }
    void SetCell(DWORD row, DWORD column, const CString& text) override
    {
        if (m_pCells)
            m_pCells->SetCell(row, column, text);
        if (m_pPublish)
            m_pPublish->SetCell(row, column, text);
    }
    void EndRow(DWORD row) override
    {
        if (m_pCells)
            m_pCells->EndRow(row);
        if (m_pPublish)
            m_pPublish->EndRow(row);
    }
    void SetUnmatched(CCaptureUnmatched* unmatched) { m_pUnmatched = unmatched; }
    void OnUnmatchedString(const CString& received, UnmatchedCause cause) override
    {
        if (m_pUnmatched)
            m_pUnmatched->Add(received, cause);
    }
    BOOL SendCommand(CString command) override { return m_comm.SendCommand(std::move(command)); }
    bool StartTimer(unsigned long milliseconds, std::function<void()> callback) override
    {
        m_loop.StartTimer(milliseconds, std::move(callback));
        return true;
    }

private:
    CCaptureOutput& m_output;
    CCaptureCells* m_pCells;
    CComm& m_comm;
    CCaptureLoop& m_loop;
    CRawLog* m_pRawLog = nullptr;
    CCaptureUnmatched* m_pUnmatched = nullptr;
    CCapturePublish* m_pPublish = nullptr;
};

} // namespace cli
