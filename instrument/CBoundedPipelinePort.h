// CBoundedPipelinePort: the window's engine as the receive pipeline reads it, with a budget of bytes
// per turn of the event loop. A flood is then handled in slices: the window takes a slice, repaints and
// answers the operator, and takes the next slice, instead of freezing while megabytes go through.
// Nothing is dropped: what a turn leaves stays in the engine's queue for the next one.
//
// Threads: the window's thread, like the engine operations it forwards to.
#pragma once

#include "instrument/PipelineCommandSender.h"
#include "instrument/PipelinePort.h"

#include <cstddef>

class CComm;

class CBoundedPipelinePort : public IPipelinePort, public IPipelineCommandSender {
public:
    // About 30 ms of work for the window on a modest machine.
    static constexpr std::size_t kDefaultBudget = 24 * 1024;

    explicit CBoundedPipelinePort(CComm& comm, std::size_t budget = kDefaultBudget);

    // Starts a turn: the pipeline may read `budget` bytes until the next call.
    void NewTurn() { m_nLeft = m_nBudget; }
    // Bytes the engine still holds (a turn that ran out of budget leaves them).
    std::size_t Waiting();

    // IPipelinePort: the count and the reads stop at the turn's budget.
    WORD GetLastEvent() const override;
    WORD GetInputCount() override;
    CString ReadAvailable() override;
    void SetHandshake() override;
    // IPipelineCommandSender
    BOOL SendCommand(CString command) override;

private:
    CComm& m_comm;
    std::size_t m_nBudget;
    std::size_t m_nLeft;
};
