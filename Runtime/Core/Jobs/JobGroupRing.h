#pragma once
// JobGroupRing: the fixed ring through which a job queue hands scheduled groups to the
// threads that start them. Any number of threads push and pop; each slot carries a sequence
// number saying whose turn it is, so a push and a pop each change one shared position word
// and one slot, and no node travels with the group.
//
//     JobGroupRing* ring = JobGroupRing::Create(1024);   // a power of two
//     if (!ring->TryPush(group))
//         ...                                             // full: use another queue
//     if (JobGroup* next = ring->TryPop())
//         Start(next);
//     JobGroupRing::Destroy(ring);                        // must be empty
//
// Pushes and pops are first in, first out. A pop may find nothing while a push that took an
// earlier slot has not filled it yet; the pusher signals its work afterwards, so callers
// simply look again later.

#include <cstdint>

struct JobGroup;

class JobGroupRing
{
public:
    // A ring of capacity slots (a power of two, at least 2); null when out of memory.
    static JobGroupRing* Create(uint32_t capacity);
    static void Destroy(JobGroupRing* ring);

    // False when the ring is full.
    bool TryPush(JobGroup* group);
    // The oldest group, or null when none is ready. Asks for the line of the group after it.
    JobGroup* TryPop();
    // No group ready at the time of the call.
    bool IsEmpty() const;
    uint32_t GetCapacity() const { return m_Mask + 1; }

private:
    struct Slot
    {
        uint64_t sequence; // pos: free for the push at pos; pos + 1: holds that push's group
        JobGroup* group;
    };

    JobGroupRing() = default;

    // The push and pop positions on lines of their own: the scheduling thread writes one,
    // the starting threads the other.
    alignas(64) uint64_t m_PushPosition;
    alignas(64) uint64_t m_PopPosition;
    alignas(64) uint32_t m_Mask;
    Slot* m_Slots;
};
