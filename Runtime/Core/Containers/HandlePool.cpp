#include "Runtime/Core/Containers/HandlePool.h"

namespace
{
constexpr uint32_t kReservedSlot = 0x00FFFFFF;
}

HandlePool::HandlePool(MemLabelIdentifier label) : m_Slots(label), m_FreeHead(kNoFreeSlot)
{
    Reset();
}

void HandlePool::Reset()
{
    m_Slots.clear();
    m_Slots.push_back(kReservedSlot);
    m_FreeHead = 1;
}

uint32_t HandlePool::Allocate()
{
    if (m_FreeHead == kNoFreeSlot)
        Reset();
    uint32_t i = m_FreeHead;
    if (i == m_Slots.size())
    {
        // Index space exhausted: the next index would not fit in 24 bits.
        if (i >= kIndexMask)
            return 0;
        m_Slots.push_back((i + 1) & kIndexMask);
    }
    uint32_t v = m_Slots[i];
    m_FreeHead = v & kIndexMask;
    uint32_t handle = i | ((v + kGenerationStep) & kGenerationMask);
    m_Slots[i] = handle;
    return handle;
}

void HandlePool::FreeSlot(uint32_t index)
{
    m_Slots[index] = (m_FreeHead & kIndexMask) | (m_Slots[index] & kGenerationMask);
    m_FreeHead = index;
}

void HandlePool::Free(uint32_t handle)
{
    if (IsValid(handle))
        FreeSlot(handle & kIndexMask);
}

void HandlePool::FreeIndex(uint32_t index)
{
    if (index != 0 && index < m_Slots.size() && (m_Slots[index] & kIndexMask) == index)
        FreeSlot(index);
}

bool HandlePool::IsValid(uint32_t handle) const
{
    uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Slots.size() && m_Slots[index] == handle;
}

void HandlePool::FreeAll()
{
    for (uint32_t i = 1; i < m_Slots.size(); ++i)
        if ((m_Slots[i] & kIndexMask) == i)
            FreeSlot(i);
}

void HandlePool::Clear()
{
    m_Slots.clear_dealloc();
    m_FreeHead = kNoFreeSlot;
}
