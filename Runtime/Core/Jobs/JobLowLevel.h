#pragma once
// Low-level helpers of the job system's lock-free structures (JobQueue, JobGroupRing).
//
// PrefetchForWrite asks for a cache line the caller is about to write, for ownership at once
// rather than shared first and taken over on the write. The job system recycles records and
// ring slots that other cores wrote last; asked for a little ahead of use, their lines are
// here when the writes come.
//
//     PrefetchForWrite(nextRecord);   // ... other work ...   nextRecord->field = value;
//
// StorePairPointer and StorePairTag write one half of an AtomicTaggedPair with a plain atomic
// store, no locked instruction: only for a pair no other thread can change at the time.
// Readers of the whole pair see each half before or after its store, never torn.

#include "Runtime/Core/Threads/AtomicTaggedPair.h"
#include "Runtime/Core/Threads/Prefetch.h"

#include <cstdint>

// The pair is one 16-byte word, pointer in its low half: on a little-endian processor the
// first eight bytes, the tag the next eight.
inline void StorePairPointer(AtomicTaggedPair& pair, void* pointer)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    __atomic_store_n(reinterpret_cast<void**>(&pair), pointer, __ATOMIC_RELEASE);
#else
    uint64_t tag;
    void* expected = pair.Load(tag);
    while (!pair.CompareExchange(expected, tag, pointer, tag))
    {
    }
#endif
}

inline void StorePairTag(AtomicTaggedPair& pair, uint64_t tag)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    __atomic_store_n(reinterpret_cast<uint64_t*>(&pair) + 1, tag, __ATOMIC_RELEASE);
#else
    uint64_t expectedTag;
    void* pointer = pair.Load(expectedTag);
    while (!pair.CompareExchange(pointer, expectedTag, pointer, tag))
    {
    }
#endif
}
