#pragma once
// The header the heap allocators put in front of a block taken from the system heap.
// The system block has size + alignment - 1 + 8 bytes. The 64-bit word right before the
// returned pointer holds (size << 1) | gap-flag; when there is a gap (bytes skipped from the
// block start to reach the alignment), it is filled with 0xAA and its length is also stored
// as a 32-bit value right before the header word.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace HeapHeader
{
constexpr size_t kHeaderSize = 8;

// Bytes the system block needs; false when that overflows.
inline bool SystemBlockSize(size_t size, size_t alignment, size_t* out)
{
    size_t total;
    if (__builtin_add_overflow(size, alignment - 1 + kHeaderSize, &total))
        return false;
    *out = total;
    return true;
}

inline size_t GapFor(const void* systemBlock, size_t alignment)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(systemBlock) + kHeaderSize;
    return (alignment - (start & (alignment - 1))) & (alignment - 1);
}

// Writes the header into a system block (at least 8-byte aligned) and returns the pointer.
inline void* Write(void* systemBlock, size_t size, size_t alignment)
{
    const size_t gap = GapFor(systemBlock, alignment);
    char* p = static_cast<char*>(systemBlock) + gap + kHeaderSize;
    if (gap)
    {
        // The last 4 gap bytes hold its length; a gap of 8 (a 16-aligned system block, the
        // common case) needs one fixed-size fill, no call.
        if (gap == 8)
            std::memset(systemBlock, 0xAA, 4);
        else
            std::memset(systemBlock, 0xAA, gap);
        const uint32_t length = static_cast<uint32_t>(gap);
        std::memcpy(p - kHeaderSize - sizeof(uint32_t), &length, sizeof(length));
    }
    const uint64_t word = (uint64_t(size) << 1) | (gap ? 1 : 0);
    std::memcpy(p - kHeaderSize, &word, sizeof(word));
    return p;
}

inline uint64_t Word(const void* p)
{
    uint64_t word;
    std::memcpy(&word, static_cast<const char*>(p) - kHeaderSize, sizeof(word));
    return word;
}

inline size_t Size(const void* p)
{
    return static_cast<size_t>(Word(p) >> 1);
}

inline size_t Gap(const void* p)
{
    if (!(Word(p) & 1))
        return 0;
    uint32_t length;
    std::memcpy(&length, static_cast<const char*>(p) - kHeaderSize - sizeof(uint32_t), sizeof(length));
    return length;
}

inline void* SystemBlock(const void* p)
{
    return const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize - Gap(p);
}
}
