#include "Runtime/Core/Jobs/JobGroupRing.h"
#include "Runtime/Core/Jobs/JobLowLevel.h"

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/AtomicTaggedPair.h"

#include <new>

struct alignas(64) JobGroupRing::Slot
{
    AtomicTaggedPair pair;
};

namespace
{
const uintptr_t kClaimedMark = 1; // groups are aligned: bit 0 of a slot's pointer is free
const uint64_t kSlotsAhead = 4;
const uint64_t kPopSlotsAhead = 2;
// The run a pop takes when too few groups are queued for a full one.
const uint64_t kShortRun = 4;

void* Marked(JobGroup* group)
{
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(group) | kClaimedMark);
}

bool IsMarked(const void* pointer)
{
    return (reinterpret_cast<uintptr_t>(pointer) & kClaimedMark) != 0;
}
}

JobGroupRing* JobGroupRing::Create(uint32_t capacity)
{
    if (capacity < 2 || (capacity & (capacity - 1)) != 0)
        return nullptr;
    void* memory =
        LabeledMalloc(sizeof(JobGroupRing), alignof(JobGroupRing), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    void* slots =
        LabeledMalloc(sizeof(Slot) * capacity, alignof(Slot), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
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
    ring->m_References = 1;
    ring->m_Slots = static_cast<Slot*>(slots);
    for (uint32_t i = 0; i < capacity; ++i)
        new (&ring->m_Slots[i]) Slot();
    for (uint32_t i = 0; i < capacity; ++i)
        ring->m_Slots[i].pair.Store(nullptr, i);
    return ring;
}

void JobGroupRing::Destroy(JobGroupRing* ring)
{
    if (ring == nullptr || __atomic_sub_fetch(&ring->m_References, 1, __ATOMIC_ACQ_REL) != 0)
        return;
    for (uint32_t i = 0; i <= ring->m_Mask; ++i)
        ring->m_Slots[i].~Slot();
    LabeledFree(ring->m_Slots, kMemThread);
    ring->~JobGroupRing();
    LabeledFree(ring, kMemThread);
}

void JobGroupRing::AddReference()
{
    __atomic_add_fetch(&m_References, 1, __ATOMIC_RELAXED);
}

AtomicTaggedPair& JobGroupRing::SlotAt(uint64_t position) const
{
    return m_Slots[position & m_Mask].pair;
}

void JobGroupRing::LookAhead(uint64_t at) const
{
    // The next pops' lines, pulled over from the pushing core while this group runs: the
    // slot two pops on (for writing, as its pop will), and the group of the next slot, read
    // from that slot's line fetched by the pop before. A popping thread then meets about one
    // line from another core per group instead of three in a row.
    PrefetchForWrite(&m_Slots[(at + kPopSlotsAhead) & m_Mask]);
    uint64_t sequence;
    const void* next = SlotAt(at + 1).Load(sequence);
    if (sequence == at + 2 && next != nullptr && !IsMarked(next))
        PrefetchForWrite(next);
}

bool JobGroupRing::TryPush(JobGroup* group, uint64_t* position)
{
    uint64_t at = __atomic_load_n(&m_PushPosition, __ATOMIC_RELAXED);
    for (;;)
    {
        const uint64_t sequence = SlotAt(at).LoadTag();
        const int64_t lag = static_cast<int64_t>(sequence - at);
        if (lag == 0)
        {
            if (__atomic_compare_exchange_n(&m_PushPosition, &at, at + 1, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
                break;
        }
        else if (lag < 0)
        {
            return false; // the slot still holds the group of one lap ago
        }
        else
        {
            at = __atomic_load_n(&m_PushPosition, __ATOMIC_RELAXED);
        }
    }
    if (position != nullptr)
        __atomic_store_n(position, at, __ATOMIC_RELAXED);
    // The slot a few pushes on was last written by a pop one lap ago, mostly on another core:
    // asked for now, it is here by the time its push comes.
    PrefetchForWrite(&m_Slots[(at + kSlotsAhead) & m_Mask]);
    // A free slot holds {null, at}: one compare-and-swap fills it. A claimer with a stale
    // position may touch the slot meanwhile without changing it, hence the loop.
    AtomicTaggedPair& slot = SlotAt(at);
    void* expected = nullptr;
    uint64_t expectedTag = at;
    while (!slot.CompareExchange(expected, expectedTag, group, at + 1))
    {
        expected = nullptr;
        expectedTag = at;
    }
    return true;
}

JobGroup* JobGroupRing::TryPop(bool* passedClaimed, uint64_t* newestLeft, uint64_t takeNewestAt)
{
    JobGroup* group = nullptr;
    return TryPopRun(&group, 1, 1, passedClaimed, newestLeft, takeNewestAt) != 0 ? group : nullptr;
}

uint32_t JobGroupRing::TryPopRun(JobGroup** groups, uint32_t capacity, uint32_t takers, bool* passedClaimed,
                                 uint64_t* newestLeft, uint64_t takeNewestAt)
{
    uint64_t at = __atomic_load_n(&m_PopPosition, __ATOMIC_RELAXED);
    for (;;)
    {
        AtomicTaggedPair& slot = SlotAt(at);
        uint64_t sequence;
        void* pointer = slot.Load(sequence);
        const int64_t lag = static_cast<int64_t>(sequence - (at + 1));
        if (lag < 0)
            return 0; // empty, or its push has not filled the slot yet
        if (lag > 0)
        {
            at = __atomic_load_n(&m_PopPosition, __ATOMIC_RELAXED);
            continue;
        }
        if (newestLeft != nullptr && at != takeNewestAt && !IsMarked(pointer) &&
            SlotAt(at + kNewestGroups).LoadTag() != at + kNewestGroups + 1)
        {
            *newestLeft = at;
            return 0;
        }
        uint64_t run = 1;
        if (capacity > 1)
            run = RunAt(at, capacity, takers, newestLeft != nullptr);
        if (!__atomic_compare_exchange_n(&m_PopPosition, &at, at + run, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
            continue;
        // The group's line (last written on the pushing core) is on its way while the slot
        // is taken over; the later groups of a run are asked for by the caller, one at a time
        // ahead of their start (a thread waiting for one of them may read it meanwhile).
        if (!IsMarked(pointer))
            PrefetchForWrite(pointer);
        LookAhead(at + run - 1);
        // The slots are this pop's; a claimer may still mark (or unmark) a group until its
        // slot moves on to the next lap.
        uint32_t count = 0;
        for (uint64_t i = 0; i < run; ++i)
        {
            AtomicTaggedPair& taken = SlotAt(at + i);
            if (i != 0)
                pointer = taken.Load(sequence);
            while (!taken.CompareExchange(pointer, sequence, nullptr, at + i + m_Mask + 1))
            {
            }
            if (!IsMarked(pointer))
                groups[count++] = static_cast<JobGroup*>(pointer);
            else if (passedClaimed != nullptr)
                *passedClaimed = true;
        }
        if (count != 0)
            return count;
        at = at + run;
    }
}

uint64_t JobGroupRing::RunAt(uint64_t at, uint32_t capacity, uint32_t takers, bool leaveNewest) const
{
    // At most a fair share of what is queued among the threads taking: a burst of long groups
    // still spreads over all of them, while a long queue of short ones moves the shared
    // position (and its line) once per run rather than once per group. What is queued is
    // told by a filled slot that far on (not by the push position, whose line the pushing
    // thread writes on every push); a full run or a short one, else a single group.
    const uint64_t past = leaveNewest ? kNewestGroups : 0;
    if (takers == 0)
        takers = 1;
    uint64_t limit = capacity < m_Mask ? capacity : m_Mask;
    for (;;)
    {
        const uint64_t probe = at + past + takers * limit - 1;
        if (SlotAt(probe).LoadTag() == probe + 1)
            break;
        if (limit <= kShortRun)
            return 1;
        limit = kShortRun;
    }
    for (uint64_t i = 1; i < limit; ++i)
        PrefetchForWrite(&m_Slots[(at + i) & m_Mask]);
    uint64_t run = 1;
    while (run < limit && SlotAt(at + run).LoadTag() == at + run + 1)
        ++run;
    return run;
}

uint32_t JobGroupRing::PassClaimed(JobGroup** unclaimed, uint32_t capacity, uint32_t* unclaimedCount,
                                   const uint64_t* ownPositions, uint32_t ownCount)
{
    *unclaimedCount = 0;
    uint64_t at = __atomic_load_n(&m_PopPosition, __ATOMIC_RELAXED);
    uint32_t run = 0;
    while (run < capacity)
    {
        uint64_t sequence;
        const void* pointer = SlotAt(at + run).Load(sequence);
        if (sequence != at + run + 1 || !IsMarked(pointer))
            break;
        ++run;
    }
    if (run == 0 ||
        !__atomic_compare_exchange_n(&m_PopPosition, &at, at + run, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        return 0;
    // The slots are this pass's now; a claimer may still give its group back until each one
    // moves on to the next lap, unless that claimer is the caller.
    uint32_t own = 0;
    for (uint32_t i = 0; i < run; ++i)
    {
        AtomicTaggedPair& slot = SlotAt(at + i);
        while (own < ownCount && ownPositions[own] < at + i)
            ++own;
        if (own < ownCount && ownPositions[own] == at + i)
        {
            // Pointer first: the slot is free for the next lap's push once the sequence says so.
            StorePairPointer(slot, nullptr);
            StorePairTag(slot, at + i + m_Mask + 1);
            continue;
        }
        uint64_t sequence;
        void* pointer = slot.Load(sequence);
        while (!slot.CompareExchange(pointer, sequence, nullptr, at + i + m_Mask + 1))
        {
        }
        if (!IsMarked(pointer))
            unclaimed[(*unclaimedCount)++] = static_cast<JobGroup*>(pointer);
    }
    return run;
}

bool JobGroupRing::TryClaim(JobGroup* group, uint64_t position)
{
    void* expected = group;
    uint64_t expectedTag = position + 1;
    return SlotAt(position).CompareExchange(expected, expectedTag, Marked(group), position + 1);
}

bool JobGroupRing::IsPassed(uint64_t position) const
{
    return SlotAt(position).LoadTag() != position + 1;
}

bool JobGroupRing::Unclaim(JobGroup* group, uint64_t position)
{
    void* expected = Marked(group);
    uint64_t expectedTag = position + 1;
    return SlotAt(position).CompareExchange(expected, expectedTag, group, position + 1);
}

bool JobGroupRing::IsEmpty() const
{
    const uint64_t position = __atomic_load_n(&m_PopPosition, __ATOMIC_SEQ_CST);
    return SlotAt(position).LoadTag() != position + 1;
}
