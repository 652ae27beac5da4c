#pragma once
// JobGroupRing: the fixed ring through which a job queue hands scheduled groups to the
// threads that start them. Any number of threads push and pop; each slot pairs the group
// with a sequence number saying whose turn it is, so a push and a pop each change one shared
// position word and one slot, and no node travels with the group.
//
//     JobGroupRing* ring = JobGroupRing::Create(1024);   // a power of two
//     uint64_t position;
//     if (!ring->TryPush(group, &position))
//         ...                                             // full: use another queue
//     if (JobGroup* next = ring->TryPop())
//         Start(next);
//     JobGroupRing::Destroy(ring);                        // the owner lets go
//
// Pushes and pops are first in, first out. A pop may find nothing while a push that took an
// earlier slot has not filled it yet; the pusher signals its work afterwards, so callers
// simply look again later.
//
// Claims: a thread waiting for a queued group may take it out of turn with TryClaim (given
// the position its push reported). The slot keeps naming the group, marked, until a pop
// passes it; pops skip marked slots without reading the group, so the claimer alone handles
// the group and its record never travels to the popping thread. IsPassed tells the claimer
// when the slot has been passed (the ring no longer names the group); Unclaim hands a group
// that is still named back to the pops. A claimer that keeps positions past its own use of
// the ring holds a reference (AddReference), so the slots it reads outlive the owner's
// Destroy.

#include <cstdint>

struct JobGroup;
class AtomicTaggedPair;

class JobGroupRing
{
public:
    // A ring of capacity slots (a power of two, at least 2); null when out of memory.
    static JobGroupRing* Create(uint32_t capacity);
    // The owner's reference: the ring is freed once no claimer holds one either. The owner
    // lets go only once the ring is empty.
    static void Destroy(JobGroupRing* ring);
    void AddReference();

    // False when the ring is full. The position of the slot is stored (atomically) into
    // *position, when given, before the group becomes visible to pops.
    bool TryPush(JobGroup* group, uint64_t* position = nullptr);
    // The oldest group not claimed, or null when none is ready. Claimed slots on the way are
    // passed; *passedClaimed (when given) is set when any was. With newestLeft, a group among
    // the kNewestGroups pushed last (no group pushed kNewestGroups after it yet) is left where
    // it is, its position stored in *newestLeft, unless that position is takeNewestAt: the
    // thread that pushed it may be about to claim it.
    JobGroup* TryPop(bool* passedClaimed = nullptr, uint64_t* newestLeft = nullptr, uint64_t takeNewestAt = ~0ull);
    static const uint64_t kNewestGroups = 8;
    // TryPop for a run of the oldest groups at once, stored into groups (capacity of them at
    // most), with one change of the pop position: at most the share of what is queued (past
    // the newest groups, with newestLeft) that falls to each of takers threads. Returns how
    // many groups it stored, in their order.
    uint32_t TryPopRun(JobGroup** groups, uint32_t capacity, uint32_t takers, bool* passedClaimed = nullptr,
                       uint64_t* newestLeft = nullptr, uint64_t takeNewestAt = ~0ull);
    // Pops the run of slots holding claimed groups at the front of the ring, at most
    // capacity of them, with one change of the pop position; returns how many it passed
    // (0 when the oldest slot is not claimed). Groups their claimers gave back meanwhile come
    // out in unclaimed (their number in *unclaimedCount), to be handled as TryPop's results.
    // ownPositions (ownCount of them, in rising order) are positions the caller claimed and
    // still holds: nobody else can give those back, so their slots are passed with plain
    // stores rather than locked instructions.
    uint32_t PassClaimed(JobGroup** unclaimed, uint32_t capacity, uint32_t* unclaimedCount,
                         const uint64_t* ownPositions = nullptr, uint32_t ownCount = 0);
    // Takes the group pushed at position before any pop does: true when the slot still held
    // that group, unclaimed.
    bool TryClaim(JobGroup* group, uint64_t position);
    // The slot of position has been popped (or never held a push of that position).
    bool IsPassed(uint64_t position) const;
    // Gives a claimed group still in its slot back to the pops; false when a pop passed it.
    bool Unclaim(JobGroup* group, uint64_t position);
    // No group ready at the time of the call (a claimed slot not yet passed counts as one).
    bool IsEmpty() const;
    uint32_t GetCapacity() const { return m_Mask + 1; }

private:
    struct Slot;
    JobGroupRing() = default;
    AtomicTaggedPair& SlotAt(uint64_t position) const;
    // How many slots from position at (filled, the first one checked already) a run takes.
    uint64_t RunAt(uint64_t at, uint32_t capacity, uint32_t takers, bool leaveNewest) const;
    // Asks for the lines of the pops after the one of position at.
    void LookAhead(uint64_t at) const;

    // The push and pop positions on lines of their own: the scheduling thread writes one,
    // the starting threads the other.
    alignas(64) uint64_t m_PushPosition;
    alignas(64) uint64_t m_PopPosition;
    alignas(64) uint32_t m_Mask;
    // Each on a line of its own: {group (bit 0 set: claimed), sequence} (sequence pos is free
    // for the push at pos, pos + 1 holds that push's group). The scheduling thread fills one
    // slot while the starting threads take the ones before it, without pulling each other's
    // lines away.
    Slot* m_Slots;
    // Claimers take and drop references at times of their own: not on the line every push
    // and pop reads.
    alignas(64) int32_t m_References;
};
