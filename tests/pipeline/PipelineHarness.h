// A receive pipeline fed from memory: each block is what one read of the port returns, so a test
// chooses the pass boundaries. The recorder is the pipeline's client and keeps what arrived.
#pragma once

#include "comm/CCommandFile.h"
#include "comm/NotifyTarget.h"
#include "pipeline/CReceivePipeline.h"
#include "records/CControlCode.h"
#include "script/CScript.h"

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ptest {

class BlockPort : public IPipelinePort {
public:
    WORD GetLastEvent() const override { return m_nEvent; }
    WORD GetInputCount() override
    {
        return m_blocks.empty() ? 0
                                : static_cast<WORD>(std::min<std::size_t>(m_blocks.front().size(), 0xFFFF));
    }
    CString ReadAvailable() override
    {
        if (m_blocks.empty())
            return {};
        CString block = std::move(m_blocks.front());
        m_blocks.pop_front();
        m_last.clear();
        if (!m_arrivals.empty()) {
            m_last = std::move(m_arrivals.front());
            m_arrivals.pop_front();
        }
        ++m_nReads;
        return block;
    }
    void SetHandshake() override { ++m_nHandshakes; }
    const ByteArrivals& LastArrivals() const override { return m_last; }

    std::deque<CString> m_blocks;
    // The arrival marks of the blocks, in the same order (fewer: the later blocks have none).
    std::deque<ByteArrivals> m_arrivals;
    ByteArrivals m_last;
    WORD m_nEvent = kEventRxChar;
    int m_nHandshakes = 0;
    int m_nReads = 0;
};

struct Cell {
    DWORD row;
    DWORD column;
    CString text;
    bool operator==(const Cell&) const = default;
};

class Recorder : public IPipelineClient {
public:
    explicit Recorder(const BlockPort& port)
        : m_port(port)
    {
    }

    void AppendDisplayText(const CString& text) override { m_appends.push_back(text); }
    void ReceivedRaw(const CString& bytes) override { m_raw += bytes; }
    bool HasCells() const override { return m_bCells; }
    void SetCell(DWORD row, DWORD column, const CString& text) override
    {
        if (m_failColumn == column)
            throw std::runtime_error("cell cannot be written");
        m_cells.push_back({ row, column, text });
    }
    void EndRow(DWORD row) override { m_endedRows.push_back(row); }
    void OnUnmatchedString(const CString& received, UnmatchedCause cause) override
    {
        m_unmatched.emplace_back(received, cause);
    }
    void ShowReceivedCount(std::uint64_t total) override { m_counts.push_back(total); }
    void SetModifiedFlag(BOOL modified) override { m_modified.push_back(modified); }
    void ReportError(const CString& message) override
    {
        m_errors.push_back(message);
        m_handshakesAtError.push_back(m_port.m_nHandshakes);
    }
    BOOL SendCommand(CString command) override
    {
        m_sent.push_back(std::move(command));
        if (m_onSend)
            m_onSend();
        return TRUE;
    }
    bool StartTimer(unsigned long milliseconds, std::function<void()> callback) override
    {
        if (!m_bTimer)
            return false;
        m_timers.emplace_back(milliseconds, std::move(callback));
        return true;
    }

    // Every append, joined with "|" so that the places where the window was updated show.
    CString Appends() const
    {
        CString all;
        for (std::size_t i = 0; i < m_appends.size(); ++i)
            all += (i ? "|" : "") + m_appends[i];
        return all;
    }
    CString Joined() const
    {
        CString all;
        for (const CString& a : m_appends)
            all += a;
        return all;
    }
    // Every unmatched string, each in brackets.
    CString Unmatched() const
    {
        CString all;
        for (const auto& [text, cause] : m_unmatched)
            all += "[" + text + "]";
        return all;
    }
    // Fires the oldest timer that has not run.
    bool FireTimer()
    {
        if (m_timers.empty())
            return false;
        auto callback = std::move(m_timers.front().second);
        m_timers.erase(m_timers.begin());
        callback();
        return true;
    }

    const BlockPort& m_port;
    std::vector<CString> m_appends;
    CString m_raw;
    std::vector<Cell> m_cells;
    std::vector<DWORD> m_endedRows;
    std::vector<std::uint64_t> m_counts;
    std::vector<BOOL> m_modified;
    std::vector<std::pair<CString, UnmatchedCause>> m_unmatched;
    std::vector<CString> m_errors;
    std::vector<int> m_handshakesAtError;
    std::vector<CString> m_sent;
    std::vector<std::pair<unsigned long, std::function<void()>>> m_timers;
    DWORD m_failColumn = 0;
    // A host without a worksheet, or without an event loop for timers.
    bool m_bCells = true;
    bool m_bTimer = true;
    // Runs after every recorded SendCommand (a sender that runs the window's event loop).
    std::function<void()> m_onSend;
};

// The records of one instrument window and a pipeline wired to the recorder.
struct Window {
    Window() { m_terminal.m_bReceiveCrLf = FALSE; }

    // Registered mode with input strings and their sequences, all in control-code notation.
    void Register(CString endOfString, std::vector<std::pair<CString, CStringArray>> inputs)
    {
        m_script.m_bRegisteredInputStrings = 1;
        m_script.m_strEndOfString = std::move(endOfString);
        for (auto& [input, sequence] : inputs) {
            m_script.m_arrInputStrings.push_back(input);
            m_script.m_arrSequences.push_back(std::make_shared<CStringArray>(sequence));
        }
    }

    // One notification whose passes read the blocks in order.
    void Notify(std::vector<CString> blocks)
    {
        for (CString& b : blocks)
            m_port.m_blocks.push_back(std::move(b));
        m_pipeline.OnComMessage(0, kComRxChar);
    }

    CScript m_script;
    CTerminalParameter m_terminal;
    CDriverParameter m_driver;
    CCommandFile m_commandFile;
    BlockPort m_port;
    Recorder m_rec { m_port };
    CReceivePipeline m_pipeline { m_script, m_terminal, m_driver, m_port, m_rec, &m_commandFile };
};

} // namespace ptest
