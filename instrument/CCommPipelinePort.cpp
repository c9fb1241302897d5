// The engine behind the receive pipeline's port interfaces.
#include "instrument/CCommPipelinePort.h"

#include "comm/CComm.h"

#include <algorithm>

// Passes the pipeline's calls straight to the engine, and tallies the bytes that ReadAvailable
// takes.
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
    // Sized by the full count, not GetInputCount's WORD, which cannot exceed 65535; kReadChunk
    // caps it at 1048576 bytes.
    CString data(std::min(m_comm.GetInputCountFull(), kReadChunk), '\0');
    data.resize(static_cast<std::size_t>(m_comm.ReadBytes(data.data(), static_cast<int>(data.size()))));
    m_nBytesRead += data.size();
    return data;
}

void CCommPipelinePort::SetHandshake()
{
    m_comm.m_hHandshake.Set();
}

BOOL CCommPipelinePort::SendCommand(CString command)
{
    return m_comm.SendCommand(std::move(command));
}
