// The engine behind the pipeline's port interfaces, read in slices of a budget per turn.
#include "instrument/CBoundedPipelinePort.h"

#include "comm/CComm.h"

#include <algorithm>

// Forwards the pipeline's calls to the engine and meters its reads. ReadAvailable lowers m_nLeft
// by what it took, and only NewTurn refills it, so the owner must call that before each further
// slice.
CBoundedPipelinePort::CBoundedPipelinePort(CComm& comm, std::size_t budget)
    : m_comm(comm)
    , m_nBudget(budget)
    , m_nLeft(budget)
{
}

std::size_t CBoundedPipelinePort::Waiting()
{
    return m_comm.GetInputCountFull();
}

WORD CBoundedPipelinePort::GetLastEvent() const
{
    return m_comm.GetLastEvent();
}

WORD CBoundedPipelinePort::GetInputCount()
{
    if (m_nLeft == 0)
        return 0;
    // With 500 bytes counted and 100 left in the budget, this reports 100.
    return static_cast<WORD>(std::min<std::size_t>(m_comm.GetInputCount(), m_nLeft));
}

CString CBoundedPipelinePort::ReadAvailable()
{
    CString data(m_nLeft, '\0');
    const int n = m_comm.ReadBytes(data.data(), static_cast<int>(data.size()));
    // A negative count is taken as 0, which leaves the budget unchanged.
    data.resize(static_cast<std::size_t>(std::max(n, 0)));
    m_nLeft -= data.size();
    return data;
}

void CBoundedPipelinePort::SetHandshake()
{
    m_comm.m_hHandshake.Set();
}

BOOL CBoundedPipelinePort::SendCommand(CString command)
{
    return m_comm.SendCommand(std::move(command));
}
