#pragma once
// LowLevelAllocator: the system heap, as the allocators above it see it. Blocks are at
// least 8-byte aligned. LowLevelCalloc guards count * size against overflow.

#include <cstddef>
#include <cstdlib>

class LowLevelAllocator
{
public:
    static void* Malloc(size_t size) { return std::malloc(size); }
    static void* Realloc(void* p, size_t size) { return std::realloc(p, size); }
    static void Free(void* p) { std::free(p); }
};

// Zero-filled system memory, or null (also when count * size overflows, with the
// "Overflow in memory allocator." error).
void* LowLevelCalloc(size_t count, size_t size);

// Whether p is the start of a live block of the system heap; any pointer may be asked
// about. Exact under the sanitizers (their allocator answers). On glibc, which has no such
// query, the chunk headers around p are read only where the kernel's table of mappings says
// the memory is readable, and must pass glibc's own rules; a block freed earlier and still
// cached by glibc cannot be told apart. Elsewhere: false (unknown memory is left alone).
// Slow (it reads /proc/self/maps): for memory no allocator claims.
bool IsSystemHeapBlock(const void* p);
// Usable size of a block for which IsSystemHeapBlock said yes.
size_t SystemHeapBlockSize(const void* p);
