// CCaptureClient: the receive pipeline's client in `vantrix-cli capture`: the window's text and the
// errors go to the capture's output, cells to the CSV file when one was asked for, command-file lines to
// the engine, and timers to the capture's loop.
//
// Threads: the capture loop's thread only.
#pragma once

#include "cli/CaptureLoop.h"
#include "cli/CaptureOutput.h"
#include "cli/CsvWriter.h"
#include "comm/CComm.h"
#include "pipeline/PipelineClient.h"

namespace cli {

class CCaptureClient : public IPipelineClient {
public:
    // `csv` is null when no --cells file was asked for.
    CCaptureClient(CCaptureOutput& output, CCsvWriter* csv, CComm& comm, CCaptureLoop& loop)
        : m_output(output)
        , m_pCsv(csv)
        , m_comm(comm)
        , m_loop(loop)
    {
    }

    void AppendDisplayText(const CString& text) override { m_output.AppendDisplayText(text); }
    void ReportError(const CString& message) override { m_output.ReportError(message); }
    bool HasCells() const override { return m_pCsv != nullptr; }
    void SetCell(DWORD row, DWORD column, const CString& text) override
    {
        m_pCsv->SetCell(row, column, text);
    }
    void EndRow(DWORD row) override { m_pCsv->EndRow(row); }
    BOOL SendCommand(CString command) override { return m_comm.SendCommand(std::move(command)); }
    bool StartTimer(unsigned long milliseconds, std::function<void()> callback) override
    {
        m_loop.StartTimer(milliseconds, std::move(callback));
        return true;
    }

private:
    CCaptureOutput& m_output;
    CCsvWriter* m_pCsv;
    CComm& m_comm;
    CCaptureLoop& m_loop;
};

} // namespace cli
