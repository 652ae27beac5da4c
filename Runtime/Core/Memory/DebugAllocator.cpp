#include "Runtime/Core/Memory/DebugAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
constexpr uint32_t kDebugMagic = 0x0D09F00D;
constexpr int kMappingAttempts = 33;
// Linux places new mappings top-down, right below the lowest one: the space above a probe
// mapping is taken. Start far below it and move upwards through unused address space.
constexpr uintptr_t kHintDistance = uintptr_t(1) << 40;

struct Header
{
    uint64_t size;
    uint16_t offset;      // from the mapping start to the block
    uint16_t lengthExtra; // mapping length minus size
    uint32_t magic;
};
static_assert(sizeof(Header) == 16, "debug block header");

inline Header* HeaderOf(const void* p)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(Header));
}

inline uintptr_t RoundUp(uintptr_t x, uintptr_t a)
{
    return (x + a - 1) & ~(a - 1);
}
}

DebugAllocator::DebugAllocator(const char* name, GuardMode mode)
    : BaseAllocator(name), m_PageSize(static_cast<size_t>(getpagesize())), m_GuardMode(mode)
{
    m_Granularity = m_PageSize;
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    uintptr_t hint = 0;
    if (probe != MAP_FAILED)
    {
        hint = reinterpret_cast<uintptr_t>(probe) + m_PageSize;
        munmap(probe, m_PageSize);
    }
    m_NextAddress = hint > kHintDistance * 2 ? hint - kHintDistance : hint;
}

DebugAllocator::~DebugAllocator() = default;

void* DebugAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16; // blocks are indexed by 16-byte granule (the manager never asks for less)
    const size_t page = m_PageSize;
    if (alignment + 3 * page + 15 > 0xFFFF || size > (SIZE_MAX >> 2))
    {
        LogMessage("DebugAllocator cannot serve this size or alignment.", 0, "", __LINE__, kLogModeError, 0);
        return nullptr;
    }
    const size_t length = RoundUp(size + alignment + 2 * page + 15, page);

    char* mapping = nullptr;
    for (int attempt = 0; attempt < kMappingAttempts && !mapping; ++attempt)
    {
        const uintptr_t step = RoundUp(length + (page << attempt), m_Granularity);
        const uintptr_t hint = m_NextAddress.fetch_add(step);
        void* m = mmap(reinterpret_cast<void*>(hint), length, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (m == MAP_FAILED)
            continue;
        if (reinterpret_cast<uintptr_t>(m) + m_Granularity < hint)
        {
            munmap(m, length); // a kernel that ignored the hint put it below: not acceptable
            continue;
        }
        mapping = static_cast<char*>(m);
    }
    if (!mapping)
    {
        // Address space above the hint exhausted: any fresh mapping still guards the block.
        void* m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return nullptr;
        mapping = static_cast<char*>(m);
    }

    char* guard = mapping + length - page;
    if (m_GuardMode == kGuardInaccessible)
    {
        mprotect(guard, page, PROT_NONE);
        madvise(guard, page, MADV_DONTNEED);
    }
    else if (m_GuardMode == kGuardReadOnly)
    {
        mprotect(guard, page, PROT_READ);
    }

    char* p = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(guard - size) & ~(uintptr_t(alignment) - 1));
    Header* header = HeaderOf(p);
    header->size = size;
    header->offset = static_cast<uint16_t>(p - mapping);
    header->lengthExtra = static_cast<uint16_t>(length - size);
    header->magic = kDebugMagic;
    if (!m_Blocks.Insert(p))
    {
        munmap(mapping, length); // no memory left to index it: the request fails
        return nullptr;
    }

    MutexLockGuard lock(m_Mutex);
    AddAllocation(size, length - size, length - size);
    return p;
}

void DebugAllocator::Deallocate(void* p)
{
    // Only a block the index knows is touched, and only once.
    if (!p || !m_Blocks.Remove(p))
        return;
    Header* header = HeaderOf(p);
    const size_t size = header->size;
    const size_t length = size + header->lengthExtra;
    char* mapping = static_cast<char*>(p) - header->offset;
    {
        MutexLockGuard lock(m_Mutex);
        RemoveAllocation(size, length - size, length - size);
    }
    munmap(mapping, length);
}

void* DebugAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    const size_t oldSize = HeaderOf(p)->size;
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return fresh;
}

bool DebugAllocator::Contains(const void* p) const
{
    return m_Blocks.Contains(p) && HeaderOf(p)->magic == kDebugMagic;
}

size_t DebugAllocator::GetPtrSize(const void* p) const
{
    return static_cast<size_t>(HeaderOf(p)->size);
}
