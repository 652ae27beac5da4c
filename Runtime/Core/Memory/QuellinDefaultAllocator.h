#pragma once
// QuellinDefaultAllocator: the system heap with a small header in front of every block
// (HeapHeader.h) and an address index that knows exactly which pointers it handed out,
// so ownership tests never guess.
//
// Index: one segment per 4 GiB range in use (keyed by the upper 32 address bits, as many as
// the process needs), each a radix tree over the lower 32 bits: 128 children (bits 25-31),
// 128 children (bits 18-24), 32 children (bits 13-17), then a 512-bit leaf (bits 4-12) with
// one bit per 16-byte granule where a live block starts.
//
// A small cache of recently used leaves (by address >> 13) lets most index updates skip the
// walk. A cached leaf that empties stays linked until it leaves the cache, so churn at one
// address does not unlink and relink a path every time; every other empty node is freed at
// once, and GetIndexSegmentCount releases the cached empty leaves before counting.
//
// Threads do not share a lock on the common path. Each thread keeps, per allocator, a cache
// of freed small blocks (16-byte size classes up to kSmallMax, alignment 16) that it hands out
// again without the system heap, and a few leaves it has pinned: a pinned leaf cannot be
// unlinked, so the thread sets and clears its bits with atomic operations and no lock. A block
// in a thread's cache is not live (its bit is clear; Contains says no). Freed blocks go to the
// freeing thread's cache, whichever thread allocated them; a full class returns half its
// blocks to the system heap at once, and everything goes back when the thread ends
// (ThreadCleanup or thread exit) or the allocator is destroyed. Each thread counts its own
// bytes and blocks; reading a statistic adds the threads' counts under the lock, so it is
// exact. The peak adds each thread's highest count since its last hand-over: exact with one
// thread, never below the real peak with several. Index nodes and thread caches take whole
// cache lines of their own, so no thread's fast path reads a line that another thread writes.
// Under AddressSanitizer there are no thread caches: every freed block goes back to the checked heap.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/AllocatorLock.h"

template<class LLAlloc>
class QuellinDefaultAllocator : public BaseAllocator
{
public:
    explicit QuellinDefaultAllocator(const char* name);
    ~QuellinDefaultAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetAllocatorOverhead() const override;
    int GetNumberOfAllocations() const override;
    // Returns the calling thread's cached blocks and pinned leaves.
    void ThreadCleanup() override;

    // Number of distinct 4 GiB ranges the index covers right now (after the calling thread
    // has returned its cache).
    int GetIndexSegmentCount();

    // Largest request the thread caches serve.
    enum
    {
        kSmallMax = 512
    };

    struct Node128
    {
        void* child[128];
        uint32_t count;
    };
    struct Node32
    {
        void* child[32];
        uint32_t count;
    };
    // Bits change with atomic operations (threads with the leaf pinned do so without the
    // lock); a leaf is empty when no bit is set and no thread pins it.
    struct Leaf
    {
        uint32_t bits[16];
        uint32_t pins;
    };
    struct Segment
    {
        uint32_t upper;
        Node128* root;
    };

    struct ThreadCache;

private:
    enum
    {
        kInlineSegments = 8,
        kBlockOverhead = 23
    };

    struct CachedLeaf
    {
        uintptr_t key; // address >> 13
        Leaf* leaf;    // null: entry unused
    };
    enum
    {
        kLeafCacheSize = 16
    };
    static unsigned CacheSlot(uintptr_t key) { return static_cast<unsigned>(key ^ (key >> 13)) & (kLeafCacheSize - 1); }

    bool Take(ThreadCache* cache, unsigned cls, char* p, size_t size);
    __attribute__((noinline)) void* FlushCountsAndReturn(ThreadCache* cache, void* p);
    __attribute__((noinline)) void* AllocateSmallSlow(size_t size);
    bool DeallocateSmall(ThreadCache* cache, void* p);
    void* AllocateLocked(size_t size, size_t alignment);
    bool TryDeallocateLocked(void* p, ThreadCache* cache);
    ThreadCache* LocalCache() const;
    ThreadCache* CreateLocalCache();
    void UnpinLeaf(uintptr_t key, Leaf* leaf);
    __attribute__((noinline)) void FlushCounts(ThreadCache* cache);
    void FlushCountsLocked(ThreadCache* cache);
    void DrainCacheLocked(ThreadCache* cache);
    void FreeCachedBlocks(ThreadCache* cache);
    __attribute__((noinline)) bool Refill(ThreadCache* cache, unsigned cls);
    static bool Reusable(const void* p, size_t size);
    void Keep(ThreadCache* cache, void* p, uint64_t word, size_t size);
    __attribute__((noinline)) void ReturnHalf(ThreadCache* cache, unsigned cls);
    template<class Field>
    int64_t SumLocked(Field field) const;
    static bool IsEmpty(const Leaf* leaf);
    Leaf* FindOrCreateLeaf(const void* p);
    friend struct QuellinDefaultAllocatorCaches;

    bool Register(const void* p);
    bool RegisterSlow(const void* p);
    bool Lookup(const void* p) const;
    bool Unregister(const void* p);
    bool UnregisterSlow(const void* p);
    void CacheLeaf(uintptr_t key, Leaf* leaf);
    void ReleaseEmptyLeaf(uintptr_t key);
    void ReleaseCachedEmptyLeaves();
    bool EnsureSpares();
    Segment* FindSegment(uint32_t upper) const;
    Segment* AddSegment(uint32_t upper);

    Node128* TakeNode128();
    Node32* TakeNode32();
    Leaf* TakeLeaf();
    void DropNode128(Node128* node);
    void DropNode32(Node32* node);
    void DropLeaf(Leaf* leaf);
    void FreeTree(Node128* root);

    mutable AllocatorLock m_Lock;
    CachedLeaf m_LeafCache[kLeafCacheSize] = {};
    Segment m_InlineSegments[kInlineSegments];
    Segment* m_Segments;
    int m_SegmentCount = 0;
    int m_SegmentCapacity = kInlineSegments;
    mutable int m_LastSegment = 0;
    // Emptied nodes wait here (zeroed by construction: a node is empty when its count is 0)
    // so alloc/free churn at one address does not rebuild a path every time.
    enum
    {
        kSpareNodes = 4
    };
    Node128* m_SpareNode128[kSpareNodes] = {};
    Node32* m_SpareNode32[kSpareNodes] = {};
    Leaf* m_SpareLeaf[kSpareNodes] = {};
    int m_SpareNode128Count = 0;
    int m_SpareNode32Count = 0;
    int m_SpareLeafCount = 0;

    // Thread caches: this allocator's slot in every thread's table (-1: no caches), and the
    // caches attached to it (linked under m_Lock).
    int m_CacheSlot = -1;
    ThreadCache* m_Caches = nullptr;
};

class LowLevelAllocator;
extern template class QuellinDefaultAllocator<LowLevelAllocator>;
