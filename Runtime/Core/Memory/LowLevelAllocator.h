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

// Whether p is the start of a live block of the system heap. Exact under AddressSanitizer;
// on glibc a check of the chunk header that never reads past it.
bool IsSystemHeapBlock(const void* p);
// Usable size of a block for which IsSystemHeapBlock said yes.
size_t SystemHeapBlockSize(const void* p);
