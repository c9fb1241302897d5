// CCommPipelinePort: the window's port engine seen through the receive pipeline's port interface.
//
// Reads are bounded in two ways. Each read takes at most kReadChunk: the engine may hold megabytes
// after a flood, and one read of all of them would hold them twice. With a budget per turn (the
// instrument window's), the pipeline may read only that many bytes between two NewTurn calls, so a
// flood is handled in slices: the window takes a slice, repaints and answers the operator, and takes
// the next one instead of freezing while megabytes go through. Nothing is dropped: what a turn leaves
// stays in the engine's queue for the next one.
//
// Threads: the window's thread, like the engine operations it forwards to.
#pragma once

#include "pipeline/PipelinePort.h"

#include <cstddef>
#include <cstdint>

class CComm;

class CCommPipelinePort : public IPipelinePort {
public:
    static constexpr std::size_t kReadChunk = 1u << 20;
    // The instrument window's budget per turn of its event loop: about 30 ms of work on a modest machine.
    static constexpr std::size_t kWindowTurnBudget = 24 * 1024;

    // budgetPerTurn 0: no budget per turn, only the chunk limit of each read.
    explicit CCommPipelinePort(CComm& comm, std::size_t budgetPerTurn = 0);

    // Starts a turn: the pipeline may read the budget again until the next call.
    void NewTurn() { m_nLeft = m_nBudget; }
    // Bytes the engine still holds (a turn that ran out of budget leaves them).
    std::size_t Waiting();

    // IPipelinePort: with a budget, the count and the reads stop at what is left of the turn.
    WORD GetLastEvent() const override;
    WORD GetInputCount() override;
    CString ReadAvailable() override;
    void SetHandshake() override;
    const ByteArrivals& LastArrivals() const override { return m_arrivals; }

    // Bytes read through ReadAvailable, zero bytes included (the pipeline does not count those).
    std::uint64_t BytesRead() const { return m_nBytesRead; }

private:
    // How much the next read may take.
    std::size_t ReadLimit() const;

    CComm& m_comm;
    std::size_t m_nBudget;
    std::size_t m_nLeft;
    std::uint64_t m_nBytesRead = 0;
    ByteArrivals m_arrivals;
};
