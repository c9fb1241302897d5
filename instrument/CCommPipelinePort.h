// CCommPipelinePort: the window's port engine seen through the receive pipeline's port and
// command-sender interfaces.
//
// Threads: the window's thread, like the engine operations it forwards to.
#pragma once

#include "instrument/PipelineCommandSender.h"
#include "instrument/PipelinePort.h"

#include <cstddef>
#include <cstdint>

class CComm;

class CCommPipelinePort : public IPipelinePort, public IPipelineCommandSender {
public:
    explicit CCommPipelinePort(CComm& comm)
        : m_comm(comm)
    {
    }

    WORD GetLastEvent() const override;
    WORD GetInputCount() override;
    // What is waiting, at most kReadChunk at a time: the engine may hold megabytes after a flood,
    // and one read of all of them would hold them twice.
    CString ReadAvailable() override;
    void SetHandshake() override;
    BOOL SendCommand(CString command) override;

    static constexpr std::size_t kReadChunk = 1u << 20;

    // Bytes read through ReadAvailable, zero bytes included (the pipeline does not count those).
    std::uint64_t BytesRead() const { return m_nBytesRead; }

private:
    CComm& m_comm;
    std::uint64_t m_nBytesRead = 0;
};
