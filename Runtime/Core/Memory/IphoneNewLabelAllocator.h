#pragma once
// IphoneNewLabelAllocator ("IOS new_delete"): global new/delete memory from the system heap.
// Ownership is decided by an exact index of the blocks it holds (LiveBlockIndex.h): a pointer
// it does not know is never read, so any pointer may be asked about. Every block carries a
// 16-byte tag in front of it (requested size and the room in front, and whether the block is
// live), read only for blocks the index knows. Statistics stay zero.
//
// Each thread keeps, per allocator, a cache of freed small blocks (16-byte size classes up to
// kSmallMax, alignment 16) that it hands out again without the system heap or an index
// update: a cached block stays in the index, its tag marked free, so Contains and a second
// free still say no for it. Marking a block free is one atomic compare-exchange on its tag, so of two
// frees of one block only one succeeds. Freed blocks go to the freeing thread's cache; a full
// class gives half its blocks back to the system heap, and everything goes back when the
// thread ends (ThreadCleanup or thread exit) or the allocator is destroyed. Under
// AddressSanitizer there are no caches, so every freed block goes back to the checked heap.
// A block leaves the index before it goes back to the system heap; a free of it racing with
// that (two threads freeing one block while the first free's cache overflows) is a fault of
// the caller this allocator does not guard against, like the system heap.

#include "Runtime/Core/Memory/AllocatorLock.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LiveBlockIndex.h"

class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    // Returns the calling thread's cached blocks to the system heap.
    void ThreadCleanup() override;
    // Whether freed small blocks are kept in thread caches (not under AddressSanitizer).
    static bool KeepsFreedBlocks();

    // Largest request the thread caches serve.
    enum
    {
        kSmallMax = 512
    };

    struct ThreadCache;

private:
    ThreadCache* LocalCache() const;
    ThreadCache* CreateLocalCache();
    __attribute__((noinline)) void* AllocateSmallSlow(size_t size);
    void* AllocateUncached(size_t size, size_t alignment);
    // Takes a block the index knows out of it and gives it back to the system heap.
    void Release(void* p);
    __attribute__((noinline)) void Keep(void* p, size_t size);
    __attribute__((noinline)) void ReturnHalf(ThreadCache* cache, unsigned cls);
    void DrainLocked(ThreadCache* cache);
    static void FreeCachedBlocks(ThreadCache* cache, LiveBlockIndex* index);

    LiveBlockIndex m_Blocks;
    // This allocator's entry in every thread's table of caches (-1: no caches), and the
    // caches attached to it (linked under m_Lock).
    int m_CacheSlot = -1;
    ThreadCache* m_Caches = nullptr;
    AllocatorLock m_Lock;
};
