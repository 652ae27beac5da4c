#pragma once
// PrefetchForWrite: asks for a cache line the caller is about to write, for ownership at once
// rather than shared first and taken over on the write. The job system recycles records and
// ring slots that other cores wrote last; asked for a little ahead of use, their lines are
// here when the writes come.
//
//     PrefetchForWrite(nextRecord);   // ... other work ...   nextRecord->field = value;

inline void PrefetchForWrite(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    // Processors without the instruction treat it as a no-op.
    __asm__ volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}
