#pragma once
// DynamicHeapAllocator: carves fixed-size pools from the system heap and serves requests
// from them with the Tlsf kit; requests of half a pool or more become large blocks of their
// own (HeapHeader.h). The fallback allocator that serves memory before start-up and after
// tear-down is one of these (1 MiB pools, no small-pool list, locking on).
//
//     DynamicHeapAllocator<LowLevelAllocator> heap(1 << 20, 0, true, "ALLOC_FALLBACK");
//     void* p = heap.Allocate(100, 16);
//     heap.Deallocate(p);

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

template<class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    // poolSize: bytes per pool; smallThreshold: requests (rounded) below it use the small
    // pool list; useLocking: take the mutex for every operation.
    DynamicHeapAllocator(size_t poolSize, size_t smallThreshold, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool CheckIntegrity() override;

    int GetPoolCount() const;
    int GetLargeBlockCount() const;

    struct Pool
    {
        Pool* prev;
        Pool* next;
        void* memory;
        size_t size;
        void* tlsf;
        int liveBlocks;
        bool small;
    };
    struct LargeBlock
    {
        LargeBlock* next;
        void* systemBlock;
        void* ptr;
        size_t systemSize;
        size_t size;
    };

private:
    class OptionalLock;

    void* AllocateLocked(size_t size, size_t alignment);
    bool DeallocateLocked(void* p);
    void* TryPool(Pool* pool, size_t size, size_t alignment);
    Pool* CreatePool(bool small);
    void DestroyPool(Pool* pool);
    void* AllocateLarge(size_t size, size_t alignment);
    Pool* FindPool(const void* p) const;
    LargeBlock* FindLarge(const void* p, LargeBlock** previous) const;
    static void LinkFront(Pool*& head, Pool* pool);
    static void Unlink(Pool*& head, Pool* pool);

    size_t m_PoolSize;
    size_t m_SmallThreshold;
    bool m_UseLocking;
    mutable Mutex m_Mutex;
    Pool* m_SmallPools = nullptr;
    Pool* m_LargePools = nullptr;
    LargeBlock* m_LargeBlocks = nullptr;
};

class LowLevelAllocator;
extern template class DynamicHeapAllocator<LowLevelAllocator>;
