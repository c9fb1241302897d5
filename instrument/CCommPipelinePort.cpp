// The engine behind the receive pipeline's port interfaces.
#include "instrument/CCommPipelinePort.h"

#include "comm/CComm.h"

WORD CCommPipelinePort::GetLastEvent() const
{
    return m_comm.GetLastEvent();
}

WORD CCommPipelinePort::GetInputCount()
{
    return m_comm.GetInputCount();
}

CString CCommPipelinePort::ReadAvailable()
{
    return m_comm.ReadAvailable();
}

void CCommPipelinePort::SetHandshake()
{
    m_comm.m_hHandshake.Set();
}

BOOL CCommPipelinePort::SendCommand(CString command)
{
    return m_comm.SendCommand(std::move(command));
}
