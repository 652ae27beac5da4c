#include "Runtime/Core/Jobs/JobGroupRing.h"

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <new>

JobGroupRing* JobGroupRing::Create(uint32_t capacity)
{
    if (capacity < 2 || (capacity & (capacity - 1)) != 0)
        return nullptr;
    void* memory =
        LabeledMalloc(sizeof(JobGroupRing), alignof(JobGroupRing), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    void* slots = LabeledMalloc(sizeof(Slot) * capacity, 64, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr || slots == nullptr)
    {
        if (memory != nullptr)
            LabeledFree(memory, kMemThread);
        if (slots != nullptr)
            LabeledFree(slots, kMemThread);
        return nullptr;
    }
    JobGroupRing* ring = new (memory) JobGroupRing();
    ring->m_PushPosition = 0;
    ring->m_PopPosition = 0;
    ring->m_Mask = capacity - 1;
    ring->m_Slots = static_cast<Slot*>(slots);
    for (uint32_t i = 0; i < capacity; ++i)
    {
        ring->m_Slots[i].sequence = i;
        ring->m_Slots[i].group = nullptr;
    }
    return ring;
}

void JobGroupRing::Destroy(JobGroupRing* ring)
{
    if (ring == nullptr)
        return;
    LabeledFree(ring->m_Slots, kMemThread);
    ring->~JobGroupRing();
    LabeledFree(ring, kMemThread);
}

bool JobGroupRing::TryPush(JobGroup* group)
{
    uint64_t position = __atomic_load_n(&m_PushPosition, __ATOMIC_RELAXED);
    Slot* slot;
    for (;;)
    {
        slot = &m_Slots[position & m_Mask];
        const uint64_t sequence = __atomic_load_n(&slot->sequence, __ATOMIC_ACQUIRE);
        const int64_t lag = static_cast<int64_t>(sequence - position);
        if (lag == 0)
        {
            if (__atomic_compare_exchange_n(&m_PushPosition, &position, position + 1, true, __ATOMIC_RELAXED,
                                            __ATOMIC_RELAXED))
                break;
        }
        else if (lag < 0)
        {
            return false; // the slot still holds the group of one lap ago
        }
        else
        {
            position = __atomic_load_n(&m_PushPosition, __ATOMIC_RELAXED);
        }
    }
    __atomic_store_n(&slot->group, group, __ATOMIC_RELAXED);
    __atomic_store_n(&slot->sequence, position + 1, __ATOMIC_RELEASE);
    return true;
}

JobGroup* JobGroupRing::TryPop()
{
    uint64_t position = __atomic_load_n(&m_PopPosition, __ATOMIC_RELAXED);
    Slot* slot;
    for (;;)
    {
        slot = &m_Slots[position & m_Mask];
        const uint64_t sequence = __atomic_load_n(&slot->sequence, __ATOMIC_ACQUIRE);
        const int64_t lag = static_cast<int64_t>(sequence - (position + 1));
        if (lag == 0)
        {
            if (__atomic_compare_exchange_n(&m_PopPosition, &position, position + 1, true, __ATOMIC_RELAXED,
                                            __ATOMIC_RELAXED))
                break;
        }
        else if (lag < 0)
        {
            return nullptr; // empty, or its push has not filled the slot yet
        }
        else
        {
            position = __atomic_load_n(&m_PopPosition, __ATOMIC_RELAXED);
        }
    }
    JobGroup* group = __atomic_load_n(&slot->group, __ATOMIC_RELAXED);
    __atomic_store_n(&slot->sequence, position + m_Mask + 1, __ATOMIC_RELEASE);
    // The group after this one is likely the caller's next: ask for its line now, to be
    // written (a group is started with an exchange). A slot not yet refilled names an old
    // group, fetched for nothing.
    __builtin_prefetch(__atomic_load_n(&m_Slots[(position + 1) & m_Mask].group, __ATOMIC_RELAXED), 1);
    return group;
}

bool JobGroupRing::IsEmpty() const
{
    const uint64_t position = __atomic_load_n(&m_PopPosition, __ATOMIC_SEQ_CST);
    return __atomic_load_n(&m_Slots[position & m_Mask].sequence, __ATOMIC_SEQ_CST) != position + 1;
}
