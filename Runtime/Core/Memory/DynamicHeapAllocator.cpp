#include "Runtime/Core/Memory/DynamicHeapAllocator.h"

#include "Kits/Tlsf/tlsf.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/HeapHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Threads/Thread.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <initializer_list>

namespace
{
constexpr size_t kPoolHeader = 64;  // the pool record, ahead of the Tlsf control structure
constexpr size_t kLargeHeader = 48; // the large-block record, ahead of the heap header
constexpr int kLargeRetries = 4;

void SleepSeconds(double seconds)
{
    timespec request{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    timespec remaining{};
    while (nanosleep(&request, &remaining) == -1 && errno == EINTR)
        request = remaining;
}

// Rounds like the pools' size classes: to the alignment, then above 32 bytes to a multiple
// of 2^(floor(log2 c) - 5). False on overflow.
bool RoundRequest(size_t size, size_t alignment, size_t* out)
{
    size_t c;
    if (__builtin_add_overflow(size, alignment - 1, &c))
        return false;
    c &= ~(alignment - 1);
    if (c > 32)
    {
        const size_t step = size_t(1) << (63 - __builtin_clzll(c) - 5);
        if (__builtin_add_overflow(c, step - 1, &c))
            return false;
        c &= ~(step - 1);
    }
    *out = c;
    return true;
}

void CountUsedBlock(void*, size_t, int used, void* user)
{
    *static_cast<int*>(user) += used ? 1 : 0;
}
}

static_assert(sizeof(DynamicHeapAllocator<LowLevelAllocator>::Pool) <= kPoolHeader, "pool record");
static_assert(sizeof(DynamicHeapAllocator<LowLevelAllocator>::LargeBlock) <= kLargeHeader, "large-block record");

template<class LLAlloc>
class DynamicHeapAllocator<LLAlloc>::OptionalLock
{
public:
    OptionalLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
    {
        if (m_Mutex)
            m_Mutex->Lock();
    }
    ~OptionalLock()
    {
        if (m_Mutex)
            m_Mutex->Unlock();
    }

private:
    Mutex* m_Mutex;
};

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, size_t smallThreshold, bool useLocking,
                                                    const char* name)
    : BaseAllocator(name), m_PoolSize(poolSize), m_SmallThreshold(smallThreshold), m_UseLocking(useLocking)
{
}

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    while (m_SmallPools)
        DestroyPool(m_SmallPools);
    while (m_LargePools)
        DestroyPool(m_LargePools);
    while (LargeBlock* block = m_LargeBlocks)
    {
        m_LargeBlocks = block->next;
        LLAlloc::Free(block->systemBlock);
    }
}

// ---- pool lists --------------------------------------------------------------------------

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::LinkFront(Pool*& head, Pool* pool)
{
    if (!head)
    {
        pool->prev = pool->next = pool;
    }
    else
    {
        pool->next = head;
        pool->prev = head->prev;
        head->prev->next = pool;
        head->prev = pool;
    }
    head = pool;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(Pool*& head, Pool* pool)
{
    if (pool->next == pool)
    {
        head = nullptr;
        return;
    }
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    if (head == pool)
        head = pool->next;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Pool* DynamicHeapAllocator<LLAlloc>::CreatePool(bool small)
{
    size_t size = m_PoolSize;
    void* memory = nullptr;
    while (!(memory = LLAlloc::Malloc(size)))
    {
        size /= 2;
        if (size <= kPoolHeader + tlsf_overhead())
            return nullptr;
    }
    Pool* pool = static_cast<Pool*>(memory);
    pool->memory = memory;
    pool->size = size;
    pool->tlsf = tlsf_create(static_cast<char*>(memory) + kPoolHeader, size - kPoolHeader);
    pool->liveBlocks = 0;
    pool->small = small;
    if (!pool->tlsf)
    {
        LLAlloc::Free(memory);
        return nullptr;
    }
    LinkFront(small ? m_SmallPools : m_LargePools, pool);
    m_TotalReservedBytes += size;
    return pool;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::DestroyPool(Pool* pool)
{
    Unlink(pool->small ? m_SmallPools : m_LargePools, pool);
    tlsf_destroy(pool->tlsf);
    m_TotalReservedBytes -= pool->size;
    LLAlloc::Free(pool->memory);
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::TryPool(Pool* pool, size_t size, size_t alignment)
{
    void* p = tlsf_memalign(pool->tlsf, alignment, size);
    if (p)
    {
        ++pool->liveBlocks;
        m_TotalRequestedBytes += tlsf_block_size(p);
        ++m_NumAllocations;
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
    }
    return p;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Pool* DynamicHeapAllocator<LLAlloc>::FindPool(const void* p) const
{
    const char* address = static_cast<const char*>(p);
    for (Pool* head : {m_SmallPools, m_LargePools})
    {
        if (!head)
            continue;
        Pool* pool = head;
        do
        {
            const char* begin = static_cast<const char*>(pool->memory);
            if (address >= begin && address < begin + pool->size)
                return pool;
            pool = pool->next;
        } while (pool != head);
    }
    return nullptr;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeBlock* DynamicHeapAllocator<LLAlloc>::FindLarge(
    const void* p, LargeBlock** previous) const
{
    LargeBlock* before = nullptr;
    for (LargeBlock* block = m_LargeBlocks; block; before = block, block = block->next)
        if (block->ptr == p)
        {
            if (previous)
                *previous = before;
            return block;
        }
    return nullptr;
}

// ---- allocation --------------------------------------------------------------------------

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(size_t size, size_t alignment)
{
    size_t systemSize;
    if (!HeapHeader::SystemBlockSize(size, alignment, &systemSize) ||
        __builtin_add_overflow(systemSize, kLargeHeader, &systemSize))
    {
        LogMessage("Size overflow in allocator.", 0, "", __LINE__, kLogModeError, 0);
        return nullptr;
    }
    void* system = LLAlloc::Malloc(systemSize);
    for (int attempt = 1; !system && attempt <= kLargeRetries; ++attempt)
    {
        PrintConsole(
            "DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
            attempt, static_cast<unsigned long long>(size));
        SleepSeconds(attempt * 0.05);
        system = LLAlloc::Malloc(systemSize);
    }
    if (!system)
    {
        PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                     static_cast<unsigned long long>(size));
        return nullptr;
    }
    LargeBlock* block = static_cast<LargeBlock*>(system);
    block->systemBlock = system;
    block->ptr = HeapHeader::Write(static_cast<char*>(system) + kLargeHeader, size, alignment);
    block->systemSize = systemSize;
    block->size = size;
    block->next = m_LargeBlocks;
    m_LargeBlocks = block;
    AddAllocation(size, systemSize - size, size);
    return block->ptr;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLocked(size_t size, size_t alignment)
{
    size_t request;
    if (!RoundRequest(size, alignment, &request))
    {
        LogMessage("Size overflow in allocator.", 0, "", __LINE__, kLogModeError, 0);
        return nullptr;
    }
    const bool small = request < m_SmallThreshold;
    Pool*& head = small ? m_SmallPools : m_LargePools;

    // Requests of half a pool or more would pin a pool for long: they become large blocks.
    if (size < m_PoolSize / 2 && head)
        if (void* p = TryPool(head, request, alignment))
            return p;
    if (size < m_PoolSize / 4)
    {
        if (head)
            for (Pool* pool = head->next; pool != head; pool = pool->next)
                if (void* p = TryPool(pool, request, alignment))
                {
                    Unlink(head, pool);
                    LinkFront(head, pool);
                    return p;
                }
        if (size * 2 < m_PoolSize)
            if (Pool* pool = CreatePool(small))
                if (void* p = TryPool(pool, request, alignment))
                    return p;
    }
    return AllocateLarge(size, alignment);
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    OptionalLock lock(m_Mutex, m_UseLocking);
    return AllocateLocked(size, alignment);
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::DeallocateLocked(void* p)
{
    if (!p)
        return true;
    if (Pool* pool = FindPool(p))
    {
        m_TotalRequestedBytes -= tlsf_block_size(p);
        --m_NumAllocations;
        tlsf_free(pool->tlsf, p);
        if (--pool->liveBlocks == 0)
            DestroyPool(pool);
        return true;
    }
    LargeBlock* previous = nullptr;
    if (LargeBlock* block = FindLarge(p, &previous))
    {
        (previous ? previous->next : m_LargeBlocks) = block->next;
        RemoveAllocation(block->size, block->systemSize - block->size, block->size);
        LLAlloc::Free(block->systemBlock);
        return true;
    }
    return false;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* p)
{
    OptionalLock lock(m_Mutex, m_UseLocking);
    return DeallocateLocked(p);
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Deallocate(void* p)
{
    TryDeallocate(p);
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    OptionalLock lock(m_Mutex, m_UseLocking);
    size_t oldSize;
    if (Pool* pool = FindPool(p))
    {
        size_t request;
        oldSize = tlsf_block_size(p);
        if (RoundRequest(size, alignment, &request) && request < pool->size)
            if (void* q = tlsf_realloc(pool->tlsf, p, alignment, request))
            {
                m_TotalRequestedBytes += tlsf_block_size(q);
                m_TotalRequestedBytes -= oldSize;
                if (m_TotalRequestedBytes > m_PeakRequestedBytes)
                    m_PeakRequestedBytes = m_TotalRequestedBytes;
                return q;
            }
    }
    else if (LargeBlock* block = FindLarge(p, nullptr))
    {
        oldSize = block->size;
    }
    else
    {
        return nullptr; // not ours: no size to copy
    }
    void* fresh = AllocateLocked(size, alignment);
    if (fresh)
    {
        std::memcpy(fresh, p, oldSize < size ? oldSize : size);
        DeallocateLocked(p);
    }
    return fresh;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* p) const
{
    OptionalLock lock(m_Mutex, m_UseLocking || !Thread::CurrentThreadIsMainThread());
    return p && (FindPool(p) || FindLarge(p, nullptr));
}

template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    OptionalLock lock(m_Mutex, m_UseLocking || !Thread::CurrentThreadIsMainThread());
    if (FindPool(p))
        return tlsf_block_size(const_cast<void*>(p));
    return HeapHeader::Size(p);
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    OptionalLock lock(m_Mutex, m_UseLocking);
    for (Pool* head : {m_SmallPools, m_LargePools})
    {
        if (!head)
            continue;
        Pool* pool = head;
        do
        {
            if (tlsf_check(pool->tlsf) != 0)
                return false;
            int used = 0;
            tlsf_walk_pool(tlsf_get_pool(pool->tlsf), CountUsedBlock, &used);
            if (used != pool->liveBlocks)
                return false;
            pool = pool->next;
        } while (pool != head);
    }
    return true;
}

template<class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetPoolCount() const
{
    OptionalLock lock(m_Mutex, true);
    int count = 0;
    for (Pool* head : {m_SmallPools, m_LargePools})
    {
        if (!head)
            continue;
        Pool* pool = head;
        do
        {
            ++count;
            pool = pool->next;
        } while (pool != head);
    }
    return count;
}

template<class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetLargeBlockCount() const
{
    OptionalLock lock(m_Mutex, true);
    int count = 0;
    for (LargeBlock* block = m_LargeBlocks; block; block = block->next)
        ++count;
    return count;
}

template class DynamicHeapAllocator<LowLevelAllocator>;
