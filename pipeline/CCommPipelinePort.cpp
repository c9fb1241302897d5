// The engine behind the receive pipeline's port interface.
#include "pipeline/CCommPipelinePort.h"

#include "comm/CComm.h"

#include <algorithm>

// Forwards the pipeline's port calls to the engine and holds each read to a limit. ReadAvailable
// takes what it read off m_nLeft; once that is 0, GetInputCount reports 0 even with bytes queued,
// which ends the pipeline's passes until NewTurn refills it.
CCommPipelinePort::CCommPipelinePort(CComm& comm, std::size_t budgetPerTurn)
    : m_comm(comm)
    , m_nBudget(budgetPerTurn)
    , m_nLeft(budgetPerTurn)
{
}

std::size_t CCommPipelinePort::Waiting()
{
    return m_comm.GetInputCountFull();
}

std::size_t CCommPipelinePort::ReadLimit() const
{
    // With a budget of 24576 and 20000 bytes already read this turn, 4576 remain.
    return m_nBudget == 0 ? kReadChunk : std::min(m_nLeft, kReadChunk);
}

WORD CCommPipelinePort::GetLastEvent() const
{
    return m_comm.GetLastEvent();
}

WORD CCommPipelinePort::GetInputCount()
{
    return static_cast<WORD>(std::min<std::size_t>(m_comm.GetInputCount(), ReadLimit()));
}

CString CCommPipelinePort::ReadAvailable()
{
    CString data(std::min(m_comm.GetInputCountFull(), ReadLimit()), '\0');
    m_arrivals.clear();
    const int n
        = data.empty() ? 0 : m_comm.ReadBytes(data.data(), static_cast<int>(data.size()), &m_arrivals);
    // A negative result becomes an empty string rather than a huge size.
    data.resize(static_cast<std::size_t>(std::max(n, 0)));
    m_nBytesRead += data.size();
    if (m_nBudget != 0)
        m_nLeft -= data.size();
    return data;
}

void CCommPipelinePort::SetHandshake()
{
    m_comm.m_hHandshake.Set();
}
