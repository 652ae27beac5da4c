#pragma once
// Cache-line requests ahead of use, written as instructions of their own rather than through
// __builtin_prefetch: g++ finds a function whose only effect is the builtin free of side effects
// and drops its calls, and on plain x86-64 the builtin's write hint becomes a read prefetch.
//
// PrefetchForWrite asks for the line in the state a store needs (ownership at once rather than
// shared first and taken over on the write): for records and ring slots another core wrote
// last. PrefetchForRead asks for it shared, for bytes about to be read.

inline void PrefetchForWrite(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    // Processors without the instruction treat it as a no-op.
    __asm__ volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}

inline void PrefetchForRead(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 0);
#endif
}
