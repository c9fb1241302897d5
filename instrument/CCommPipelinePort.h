// CCommPipelinePort: the window's port engine seen through the receive pipeline's port and
// command-sender interfaces.
//
// Threads: the window's thread, like the engine operations it forwards to.
#pragma once

#include "instrument/PipelineCommandSender.h"
#include "instrument/PipelinePort.h"

class CComm;

class CCommPipelinePort : public IPipelinePort, public IPipelineCommandSender {
public:
    explicit CCommPipelinePort(CComm& comm)
        : m_comm(comm)
    {
    }

    WORD GetLastEvent() const override;
    WORD GetInputCount() override;
    CString ReadAvailable() override;
    void SetHandshake() override;
    BOOL SendCommand(CString command) override;

private:
    CComm& m_comm;
};
