// The engine's shared state: the handshake that wakes the watch thread, and posting to the target.
#include "comm/CCommShared.h"

CCommShared::CCommShared()
{
    // The watch thread waits on descriptors, so a set handshake must also wake it.
    if (m_wake.Ok())
        m_hHandshake.SetOnSet(&CCommShared::OnHandshakeSet, this);
}

CCommShared::~CCommShared()
{
    m_hHandshake.SetOnSet(nullptr, nullptr);
}

void CCommShared::OnHandshakeSet(void* shared)
{
    auto* self = static_cast<CCommShared*>(shared);
    if (self->m_bWakeOnHandshake.load())
        self->m_wake.Ring();
}

void CCommShared::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) const
{
    if (INotifyTarget* target = m_pNotifyTarget.load())
        target->Post(message, wParam, lParam);
}
