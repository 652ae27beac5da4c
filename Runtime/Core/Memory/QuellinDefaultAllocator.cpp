#include "Runtime/Core/Memory/QuellinDefaultAllocator.h"

#include "Runtime/Core/Memory/AddressSanitizer.h"
#include "Runtime/Core/Memory/HeapHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace
{
inline uint32_t Upper(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 32);
}
inline uint32_t Lower(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
inline uint32_t RootIndex(uint32_t a)
{
    return (a >> 25) & 127;
}
inline uint32_t SecondIndex(uint32_t a)
{
    return (a >> 18) & 127;
}
inline uint32_t ThirdIndex(uint32_t a)
{
    return (a >> 13) & 31;
}
inline uint32_t LeafWord(uint32_t a)
{
    return (a >> 9) & 15;
}
inline uint32_t LeafBit(uint32_t a)
{
    return 1u << ((a >> 4) & 31);
}

// The system block of every request is sized for the request rounded up to 16 bytes, so a
// freed block whose gap is at most 8 bytes can serve any request of its 16-byte class.
inline size_t RoundedRequest(size_t size)
{
    return size <= ~size_t(15) ? (size + 15) & ~size_t(15) : size;
}

// A block kept in a thread cache stays in the index (its leaf cannot empty under it) and is
// told apart from a live block by this bit of its header word, which a live block's size
// never reaches.
constexpr uint64_t kCachedMark = uint64_t(1) << 63;

inline uint64_t LoadWord(const void* p)
{
    return __atomic_load_n(reinterpret_cast<const uint64_t*>(static_cast<const char*>(p) - HeapHeader::kHeaderSize),
                           __ATOMIC_RELAXED);
}
inline void StoreWord(void* p, uint64_t word)
{
    __atomic_store_n(reinterpret_cast<uint64_t*>(static_cast<char*>(p) - HeapHeader::kHeaderSize), word,
                     __ATOMIC_RELAXED);
}

enum
{
    kRefillBlocks = 8,    // fresh blocks a thread takes from the system heap at once
    kCacheSlots = 16,     // default allocators that may have thread caches at once
    kClassCapacity = 32,  // freed blocks a thread keeps per class; half go back when full
    kPinnedLeaves = 64,   // leaves a thread keeps pinned (direct-mapped by address >> 13)
    kFlushBlocks = 4096,  // a thread hands its counts over beyond this many blocks...
    kFlushBytes = 1 << 20 // ...or bytes either way
};

// Guards the slot table and the hand-over between a thread that ends and an allocator that
// is destroyed (taken before an allocator's own lock).
AllocatorLock s_RegistryLock;
const void* s_SlotOwners[kCacheSlots];

// The part of a thread cache the thread's exit needs without knowing the allocator's type.
struct CacheRecord
{
    std::atomic<const void*> owner; // null: detached (its allocator is gone or took it back)
    void (*release)(CacheRecord*);  // returns everything to the owner; called under s_RegistryLock
};

thread_local CacheRecord* t_Caches[kCacheSlots];
thread_local bool t_CachesGone;

// Gives every cache of the thread back when the thread ends; allocations made later on the
// thread (by other thread-local destructors) take the locked path.
struct CacheReaper
{
    ~CacheReaper()
    {
        t_CachesGone = true;
        for (CacheRecord*& record : t_Caches)
        {
            if (!record)
                continue;
            {
                AllocatorLockGuard guard(s_RegistryLock);
                if (record->owner.load(std::memory_order_relaxed))
                    record->release(record);
            }
            LowLevelAllocator::Free(record);
            record = nullptr;
        }
    }
};
}

template<class LLAlloc>
struct QuellinDefaultAllocator<LLAlloc>::ThreadCache : CacheRecord
{
    enum
    {
        kClasses = kSmallMax / 16 + 1
    };
    ThreadCache* next;
    ThreadCache* prev;
    void* lists[kClasses]; // freed blocks, linked through their first payload word
    uint32_t listCounts[kClasses];
    struct Pin
    {
        uintptr_t key; // address >> 13
        Leaf* leaf;    // null: entry unused
    };
    Pin pins[kPinnedLeaves]; // key and leaf on one line: a free reads both
    // Counts not yet handed over to the allocator: written by the owning thread alone, read
    // under the allocator's lock by whoever reads a statistic.
    std::atomic<int64_t> bytes;
    std::atomic<int64_t> blocks;
    std::atomic<int64_t> peakBytes; // highest `bytes` since the last hand-over
};

template<class LLAlloc>
QuellinDefaultAllocator<LLAlloc>::QuellinDefaultAllocator(const char* name)
    : BaseAllocator(name), m_Segments(m_InlineSegments)
{
    AllocatorLockGuard guard(s_RegistryLock);
    for (int i = 0; i < kCacheSlots; ++i)
        if (!s_SlotOwners[i])
        {
            s_SlotOwners[i] = this;
            m_CacheSlot = i;
            break;
        }
}

template<class LLAlloc>
QuellinDefaultAllocator<LLAlloc>::~QuellinDefaultAllocator()
{
    if (m_CacheSlot >= 0)
    {
        // Threads still holding caches of this allocator find them detached and reuse the
        // records for whichever allocator takes the slot next.
        AllocatorLockGuard registry(s_RegistryLock);
        AllocatorLockGuard guard(m_Lock);
        for (ThreadCache* cache = m_Caches; cache; cache = cache->next)
        {
            FreeCachedBlocks(cache);
            cache->owner.store(nullptr, std::memory_order_relaxed);
        }
        m_Caches = nullptr;
        s_SlotOwners[m_CacheSlot] = nullptr;
    }
    // Live blocks stay where they are; only the index goes.
    for (int i = 0; i < m_SegmentCount; ++i)
        FreeTree(m_Segments[i].root);
    for (int i = 0; i < m_SpareNode128Count; ++i)
        LowLevelAllocator::Free(m_SpareNode128[i]);
    for (int i = 0; i < m_SpareNode32Count; ++i)
        LowLevelAllocator::Free(m_SpareNode32[i]);
    for (int i = 0; i < m_SpareLeafCount; ++i)
        LowLevelAllocator::Free(m_SpareLeaf[i]);
    if (m_Segments != m_InlineSegments)
        LowLevelAllocator::Free(m_Segments);
}

template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::FreeTree(Node128* root)
{
    if (!root)
        return;
    for (void* s : root->child)
    {
        Node128* second = static_cast<Node128*>(s);
        if (!second)
            continue;
        for (void* t : second->child)
        {
            Node32* third = static_cast<Node32*>(t);
            if (!third)
                continue;
            for (void* leaf : third->child)
                LowLevelAllocator::Free(leaf);
            LowLevelAllocator::Free(third);
        }
        LowLevelAllocator::Free(second);
    }
    LowLevelAllocator::Free(root);
}

// ---- index nodes -------------------------------------------------------------------------

namespace
{
// Index nodes and thread caches start on a cache line and fill whole lines. Every fast free
// reads the leaf of its block, and the system heap puts small blocks side by side: a leaf
// sharing a line with blocks (or a cache) that another thread writes all the time would move
// that line between cores on every free, at a cost that depends on where the heap put it.
constexpr size_t kCacheLine = 64;

constexpr size_t LineRounded(size_t size)
{
    return (size + kCacheLine - 1) & ~(kCacheLine - 1);
}

// Zero-filled whole cache lines, or null.
void* NewLines(size_t size)
{
    void* p = nullptr;
    if (posix_memalign(&p, kCacheLine, LineRounded(size)) != 0)
        return nullptr;
    std::memset(p, 0, LineRounded(size));
    return p;
}

template<class Node>
Node* TakeNode(Node** spares, int& spareCount, uint64_t& overhead)
{
    if (spareCount)
        return spares[--spareCount];
    Node* node = static_cast<Node*>(NewLines(sizeof(Node)));
    if (node)
        overhead += LineRounded(sizeof(Node));
    return node;
}

template<class Node>
void DropNode(Node* node, Node** spares, int& spareCount, int capacity, uint64_t& overhead)
{
    if (spareCount < capacity)
    {
        spares[spareCount++] = node;
        return;
    }
    overhead -= LineRounded(sizeof(Node));
    LowLevelAllocator::Free(node);
}
}

template<class LLAlloc>
typename QuellinDefaultAllocator<LLAlloc>::Node128* QuellinDefaultAllocator<LLAlloc>::TakeNode128()
{
    return TakeNode(m_SpareNode128, m_SpareNode128Count, m_BookKeepingMemoryUsage);
}

template<class LLAlloc>
typename QuellinDefaultAllocator<LLAlloc>::Node32* QuellinDefaultAllocator<LLAlloc>::TakeNode32()
{
    return TakeNode(m_SpareNode32, m_SpareNode32Count, m_BookKeepingMemoryUsage);
}

template<class LLAlloc>
typename QuellinDefaultAllocator<LLAlloc>::Leaf* QuellinDefaultAllocator<LLAlloc>::TakeLeaf()
{
    return TakeNode(m_SpareLeaf, m_SpareLeafCount, m_BookKeepingMemoryUsage);
}

template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::DropNode128(Node128* node)
{
    DropNode(node, m_SpareNode128, m_SpareNode128Count, kSpareNodes, m_BookKeepingMemoryUsage);
}

template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::DropNode32(Node32* node)
{
    DropNode(node, m_SpareNode32, m_SpareNode32Count, kSpareNodes, m_BookKeepingMemoryUsage);
}

template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::DropLeaf(Leaf* leaf)
{
    DropNode(leaf, m_SpareLeaf, m_SpareLeafCount, kSpareNodes, m_BookKeepingMemoryUsage);
}

template<class LLAlloc>
typename QuellinDefaultAllocator<LLAlloc>::Segment* QuellinDefaultAllocator<LLAlloc>::FindSegment(uint32_t upper) const
{
    if (m_LastSegment < m_SegmentCount && m_Segments[m_LastSegment].upper == upper && m_Segments[m_LastSegment].root)
        return &m_Segments[m_LastSegment];
    for (int i = 0; i < m_SegmentCount; ++i)
        if (m_Segments[i].root && m_Segments[i].upper == upper)
        {
            m_LastSegment = i;
            return &m_Segments[i];
        }
    return nullptr;
}

template<class LLAlloc>
typename QuellinDefaultAllocator<LLAlloc>::Segment* QuellinDefaultAllocator<LLAlloc>::AddSegment(uint32_t upper)
{
    for (int i = 0; i < m_SegmentCount; ++i)
        if (!m_Segments[i].root)
        {
            m_Segments[i].upper = upper;
            return &m_Segments[i];
        }
    if (m_SegmentCount == m_SegmentCapacity)
        return nullptr; // EnsureSpares grows the table beforehand
    Segment* segment = &m_Segments[m_SegmentCount++];
    segment->upper = upper;
    segment->root = nullptr;
    return segment;
}

template<class LLAlloc>
bool QuellinDefaultAllocator<LLAlloc>::EnsureSpares()
{
    if (m_SegmentCount == m_SegmentCapacity)
    {
        const int capacity = m_SegmentCapacity * 2;
        Segment* grown = static_cast<Segment*>(LowLevelAllocator::Malloc(sizeof(Segment) * capacity));
        if (!grown)
            return false;
        std::memcpy(grown, m_Segments, sizeof(Segment) * m_SegmentCount);
        if (m_Segments != m_InlineSegments)
            LowLevelAllocator::Free(m_Segments);
        m_Segments = grown;
        m_SegmentCapacity = capacity;
    }
    // A path needs at most two 128-way nodes, one 32-way node and one leaf.
    auto fill = [this](auto** spares, int& count, int needed, size_t size) {
        while (count < needed)
        {
            void* node = NewLines(size);
            if (!node)
                return false;
            m_BookKeepingMemoryUsage += LineRounded(size);
            spares[count++] = static_cast<std::remove_reference_t<decltype(*spares)>>(node);
        }
        return true;
    };
    if (!fill(m_SpareNode128, m_SpareNode128Count, 2, sizeof(Node128)) ||
        !fill(m_SpareNode32, m_SpareNode32Count, 1, sizeof(Node32)) ||
        !fill(m_SpareLeaf, m_SpareLeafCount, 1, sizeof(Leaf)))
        return false;
    return true;
}

// ---- registration ------------------------------------------------------------------------

template<class LLAlloc>
inline bool QuellinDefaultAllocator<LLAlloc>::Register(const void* p)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(p) >> 13;
    const CachedLeaf& cached = m_LeafCache[CacheSlot(key)];
    if (cached.leaf && cached.key == key)
    {
        const uint32_t a = Lower(p);
        __atomic_fetch_or(&cached.leaf->bits[LeafWord(a)], LeafBit(a), __ATOMIC_RELAXED);
        return true;
    }
    return RegisterSlow(p);
}

template<class LLAlloc>
bool QuellinDefaultAllocator<LLAlloc>::IsEmpty(const Leaf* leaf)
{
    if (leaf->pins)
        return false;
    for (const uint32_t& word : leaf->bits)
        if (__atomic_load_n(&word, __ATOMIC_RELAXED))
            return false;
    return true;
}

template<class LLAlloc>
bool QuellinDefaultAllocator<LLAlloc>::RegisterSlow(const void* p)
{
    // Make sure every node the path may need exists before anything is linked.
    if (!EnsureSpares())
        return false;
    Leaf* leaf = FindOrCreateLeaf(p);
    const uint32_t a = Lower(p);
    __atomic_fetch_or(&leaf->bits[LeafWord(a)], LeafBit(a), __ATOMIC_RELAXED);
    return true;
}

// The leaf of p's address, with its path created as needed (the spares must be there).
template<class LLAlloc>
typename QuellinDefaultAllocator<LLAlloc>::Leaf* QuellinDefaultAllocator<LLAlloc>::FindOrCreateLeaf(const void* p)
{
    const uint32_t a = Lower(p);
    Segment* segment = FindSegment(Upper(p));
    if (!segment)
        segment = AddSegment(Upper(p));
    Node128*& root = segment->root;
    if (!root)
        root = TakeNode128();
    Node128*& second = reinterpret_cast<Node128*&>(root->child[RootIndex(a)]);
    if (!second)
    {
        second = TakeNode128();
        ++root->count;
    }
    Node32*& third = reinterpret_cast<Node32*&>(second->child[SecondIndex(a)]);
    if (!third)
    {
        third = TakeNode32();
        ++second->count;
    }
    Leaf*& leaf = reinterpret_cast<Leaf*&>(third->child[ThirdIndex(a)]);
    if (!leaf)
    {
        leaf = TakeLeaf();
        ++third->count;
    }
    CacheLeaf(reinterpret_cast<uintptr_t>(p) >> 13, leaf);
    return leaf;
}

template<class LLAlloc>
bool QuellinDefaultAllocator<LLAlloc>::Lookup(const void* p) const
{
    if (!p || (reinterpret_cast<uintptr_t>(p) & 15))
        return false;
    const uint32_t a = Lower(p);
    const uintptr_t key = reinterpret_cast<uintptr_t>(p) >> 13;
    const CachedLeaf& cached = m_LeafCache[CacheSlot(key)];
    if (cached.leaf && cached.key == key)
        return (__atomic_load_n(&cached.leaf->bits[LeafWord(a)], __ATOMIC_RELAXED) & LeafBit(a)) &&
               !(LoadWord(p) & kCachedMark);
    const Segment* segment = FindSegment(Upper(p));
    if (!segment)
        return false;
    const Node128* second = static_cast<const Node128*>(segment->root->child[RootIndex(a)]);
    if (!second)
        return false;
    const Node32* third = static_cast<const Node32*>(second->child[SecondIndex(a)]);
    if (!third)
        return false;
    const Leaf* leaf = static_cast<const Leaf*>(third->child[ThirdIndex(a)]);
    return leaf && (__atomic_load_n(&leaf->bits[LeafWord(a)], __ATOMIC_RELAXED) & LeafBit(a)) &&
           !(LoadWord(p) & kCachedMark);
}

// Clears p's bit; false when p is not registered. A cached leaf stays linked when it empties.
template<class LLAlloc>
inline bool QuellinDefaultAllocator<LLAlloc>::Unregister(const void* p)
{
    if (!p || (reinterpret_cast<uintptr_t>(p) & 15))
        return false;
    const uintptr_t key = reinterpret_cast<uintptr_t>(p) >> 13;
    const CachedLeaf& cached = m_LeafCache[CacheSlot(key)];
    if (cached.leaf && cached.key == key)
    {
        const uint32_t a = Lower(p);
        const uint32_t old = __atomic_fetch_and(&cached.leaf->bits[LeafWord(a)], ~LeafBit(a), __ATOMIC_RELAXED);
        return old & LeafBit(a);
    }
    return UnregisterSlow(p);
}

// The walk for a leaf that is not cached: nodes that become empty are freed, leaf first.
template<class LLAlloc>
bool QuellinDefaultAllocator<LLAlloc>::UnregisterSlow(const void* p)
{
    const uint32_t a = Lower(p);
    Segment* segment = FindSegment(Upper(p));
    if (!segment)
        return false;
    Node128* second = static_cast<Node128*>(segment->root->child[RootIndex(a)]);
    if (!second)
        return false;
    Node32* third = static_cast<Node32*>(second->child[SecondIndex(a)]);
    if (!third)
        return false;
    Leaf* leaf = static_cast<Leaf*>(third->child[ThirdIndex(a)]);
    if (!leaf)
        return false;
    const uint32_t old = __atomic_fetch_and(&leaf->bits[LeafWord(a)], ~LeafBit(a), __ATOMIC_RELAXED);
    if (!(old & LeafBit(a)))
        return false;
    const uintptr_t key = reinterpret_cast<uintptr_t>(p) >> 13;
    if (!IsEmpty(leaf))
        CacheLeaf(key, leaf);
    else
        ReleaseEmptyLeaf(key);
    return true;
}

// Puts a linked leaf into the cache; an empty leaf it displaces is released.
template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::CacheLeaf(uintptr_t key, Leaf* leaf)
{
    CachedLeaf& cached = m_LeafCache[CacheSlot(key)];
    if (cached.leaf && cached.key != key && IsEmpty(cached.leaf))
        ReleaseEmptyLeaf(cached.key);
    cached.key = key;
    cached.leaf = leaf;
}

// Unlinks the empty leaf of `key` and frees the nodes above it that become empty.
template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::ReleaseEmptyLeaf(uintptr_t key)
{
    const void* p = reinterpret_cast<const void*>(key << 13);
    const uint32_t a = Lower(p);
    Segment* segment = FindSegment(Upper(p));
    Node128* root = segment->root;
    Node128* second = static_cast<Node128*>(root->child[RootIndex(a)]);
    Node32* third = static_cast<Node32*>(second->child[SecondIndex(a)]);
    Leaf* leaf = static_cast<Leaf*>(third->child[ThirdIndex(a)]);
    CachedLeaf& cached = m_LeafCache[CacheSlot(key)];
    if (cached.leaf == leaf)
        cached.leaf = nullptr;
    DropLeaf(leaf);
    third->child[ThirdIndex(a)] = nullptr;
    if (--third->count)
        return;
    DropNode32(third);
    second->child[SecondIndex(a)] = nullptr;
    if (--second->count)
        return;
    DropNode128(second);
    root->child[RootIndex(a)] = nullptr;
    if (--root->count)
        return;
    DropNode128(root);
    segment->root = nullptr;
}

template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::ReleaseCachedEmptyLeaves()
{
    for (CachedLeaf& cached : m_LeafCache)
        if (cached.leaf && IsEmpty(cached.leaf))
            ReleaseEmptyLeaf(cached.key);
}

template<class LLAlloc>
int QuellinDefaultAllocator<LLAlloc>::GetIndexSegmentCount()
{
    ThreadCleanup();
    AllocatorLockGuard guard(m_Lock);
    ReleaseCachedEmptyLeaves();
    int count = 0;
    for (int i = 0; i < m_SegmentCount; ++i)
        count += m_Segments[i].root ? 1 : 0;
    return count;
}

// ---- thread caches -----------------------------------------------------------------------

template<class LLAlloc>
inline typename QuellinDefaultAllocator<LLAlloc>::ThreadCache* QuellinDefaultAllocator<LLAlloc>::LocalCache() const
{
    if (m_CacheSlot < 0)
        return nullptr;
    CacheRecord* record = t_Caches[m_CacheSlot];
    if (record && record->owner.load(std::memory_order_relaxed) == this)
        return static_cast<ThreadCache*>(record);
    return nullptr;
}

template<class LLAlloc>
typename QuellinDefaultAllocator<LLAlloc>::ThreadCache* QuellinDefaultAllocator<LLAlloc>::CreateLocalCache()
{
#if defined(QUELLIN_ADDRESS_SANITIZER)
    return nullptr; // no thread keeps freed blocks
#endif
    if (m_CacheSlot < 0 || t_CachesGone)
        return nullptr;
    static thread_local CacheReaper reaper;
    (void)reaper;
    // A record detached from an allocator that is gone (or that took it back) is reused.
    ThreadCache* cache = static_cast<ThreadCache*>(t_Caches[m_CacheSlot]);
    if (cache && cache->owner.load(std::memory_order_relaxed))
    {
        // Still attached to the allocator that had this slot before: give it back first.
        AllocatorLockGuard registry(s_RegistryLock);
        if (cache->owner.load(std::memory_order_relaxed))
            cache->release(cache);
    }
    if (!cache)
    {
        cache = static_cast<ThreadCache*>(NewLines(sizeof(ThreadCache)));
        if (!cache)
            return nullptr;
        t_Caches[m_CacheSlot] = cache;
    }
    std::memset(static_cast<void*>(cache), 0, sizeof(ThreadCache));
    cache->release = [](CacheRecord* record) {
        ThreadCache* self = static_cast<ThreadCache*>(record);
        QuellinDefaultAllocator* owner =
            const_cast<QuellinDefaultAllocator*>(static_cast<const QuellinDefaultAllocator*>(self->owner.load()));
        AllocatorLockGuard guard(owner->m_Lock);
        owner->DrainCacheLocked(self);
    };
    AllocatorLockGuard guard(m_Lock);
    cache->next = m_Caches;
    if (m_Caches)
        m_Caches->prev = cache;
    m_Caches = cache;
    cache->owner.store(this, std::memory_order_relaxed);
    return cache;
}

// Everything the cache holds goes back: counts, pins and blocks; the cache is unlinked and
// detached. Under m_Lock.
template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::DrainCacheLocked(ThreadCache* cache)
{
    FlushCountsLocked(cache);
    for (int i = 0; i < kPinnedLeaves; ++i)
        if (cache->pins[i].leaf)
        {
            UnpinLeaf(cache->pins[i].key, cache->pins[i].leaf);
            cache->pins[i].leaf = nullptr;
        }
    FreeCachedBlocks(cache);
    if (cache->prev)
        cache->prev->next = cache->next;
    else
        m_Caches = cache->next;
    if (cache->next)
        cache->next->prev = cache->prev;
    cache->next = cache->prev = nullptr;
    cache->owner.store(nullptr, std::memory_order_relaxed);
}

template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::FreeCachedBlocks(ThreadCache* cache)
{
    for (int c = 0; c < ThreadCache::kClasses; ++c)
    {
        void* block = cache->lists[c];
        while (block)
        {
            void* next = *static_cast<void**>(block);
            Unregister(block);
            LLAlloc::Free(HeapHeader::SystemBlock(block));
            block = next;
        }
        cache->lists[c] = nullptr;
        cache->listCounts[c] = 0;
    }
}

template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::ThreadCleanup()
{
    ThreadCache* cache = LocalCache();
    if (!cache)
        return;
    AllocatorLockGuard registry(s_RegistryLock);
    AllocatorLockGuard guard(m_Lock);
    DrainCacheLocked(cache);
}

// The thread's counts join the allocator's. Under m_Lock.
template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::FlushCountsLocked(ThreadCache* cache)
{
    const int64_t bytes = cache->bytes.load(std::memory_order_relaxed);
    const int64_t blocks = cache->blocks.load(std::memory_order_relaxed);
    const int64_t peak = cache->peakBytes.load(std::memory_order_relaxed);
    if (m_TotalRequestedBytes + peak > m_PeakRequestedBytes)
        m_PeakRequestedBytes = m_TotalRequestedBytes + peak;
    m_TotalRequestedBytes += bytes;
    m_NumAllocations += static_cast<int32_t>(blocks);
    m_TotalReservedBytes += bytes + blocks * kBlockOverhead;
    m_BookKeepingMemoryUsage += blocks * kBlockOverhead;
    cache->bytes.store(0, std::memory_order_relaxed);
    cache->blocks.store(0, std::memory_order_relaxed);
    cache->peakBytes.store(0, std::memory_order_relaxed);
}

template<class LLAlloc>
__attribute__((noinline)) void QuellinDefaultAllocator<LLAlloc>::FlushCounts(ThreadCache* cache)
{
    AllocatorLockGuard guard(m_Lock);
    FlushCountsLocked(cache);
}

// Under m_Lock. A leaf left empty is released unless the shared leaf cache keeps it.
template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::UnpinLeaf(uintptr_t key, Leaf* leaf)
{
    --leaf->pins;
    if (!IsEmpty(leaf))
        return;
    const CachedLeaf& cached = m_LeafCache[CacheSlot(key)];
    if (cached.leaf == leaf && cached.key == key)
        return;
    ReleaseEmptyLeaf(key);
}

// Pops p, the head of its class list, and counts it as the thread's allocation. True when
// the thread's counts are due to be handed over.
template<class LLAlloc>
inline bool QuellinDefaultAllocator<LLAlloc>::Take(ThreadCache* cache, unsigned cls, char* p, size_t size)
{
    cache->lists[cls] = *reinterpret_cast<void**>(p);
    --cache->listCounts[cls];
    // Same system block, same gap: the size changes and the cached mark goes.
    StoreWord(p, (uint64_t(size) << 1) | (LoadWord(p) & 1));

    const int64_t bytes = cache->bytes.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
    const int64_t blocks = cache->blocks.load(std::memory_order_relaxed) + 1;
    cache->bytes.store(bytes, std::memory_order_relaxed);
    cache->blocks.store(blocks, std::memory_order_relaxed);
    if (bytes > cache->peakBytes.load(std::memory_order_relaxed))
        cache->peakBytes.store(bytes, std::memory_order_relaxed);
    return __builtin_expect(bytes > kFlushBytes || blocks > kFlushBlocks, 0);
}

template<class LLAlloc>
__attribute__((noinline)) void* QuellinDefaultAllocator<LLAlloc>::FlushCountsAndReturn(ThreadCache* cache, void* p)
{
    FlushCounts(cache);
    return p;
}

// A small request the thread's cache could not serve at once: the cache is made, or the
// class refilled; null when the locked path must serve it.
template<class LLAlloc>
__attribute__((noinline)) void* QuellinDefaultAllocator<LLAlloc>::AllocateSmallSlow(size_t size)
{
    ThreadCache* cache = LocalCache();
    if (!cache)
        cache = CreateLocalCache();
    if (cache)
    {
        const unsigned cls = static_cast<unsigned>((size + 15) >> 4);
        if (cache->lists[cls] || Refill(cache, cls))
        {
            char* p = static_cast<char*>(cache->lists[cls]);
            if (Take(cache, cls, p, size))
                FlushCounts(cache);
            return p;
        }
    }
    return AllocateLocked(size, 16);
}

// Fresh blocks of a class from the system heap, registered (as cached blocks) under one lock.
template<class LLAlloc>
__attribute__((noinline)) bool QuellinDefaultAllocator<LLAlloc>::Refill(ThreadCache* cache, unsigned cls)
{
    void* fresh[kRefillBlocks];
    int count = 0;
    for (; count < kRefillBlocks; ++count)
    {
        void* system = LLAlloc::Malloc(size_t(cls) * 16 + 16 - 1 + HeapHeader::kHeaderSize);
        if (!system)
            break;
        fresh[count] = HeapHeader::Write(system, size_t(cls) * 16, 16);
        StoreWord(fresh[count], LoadWord(fresh[count]) | kCachedMark);
    }
    int kept = 0;
    {
        AllocatorLockGuard guard(m_Lock);
        for (int i = 0; i < count; ++i)
            if (Register(fresh[i]))
                fresh[kept++] = fresh[i];
            else
                LLAlloc::Free(HeapHeader::SystemBlock(fresh[i]));
    }
    for (int i = kept; i-- > 0;)
    {
        *static_cast<void**>(fresh[i]) = cache->lists[cls];
        cache->lists[cls] = fresh[i];
        ++cache->listCounts[cls];
    }
    return kept > 0;
}

// Frees p into the thread's cache when its leaf is pinned by the thread and the block can
// serve its class again; false when the locked path must decide.
template<class LLAlloc>
inline bool QuellinDefaultAllocator<LLAlloc>::DeallocateSmall(ThreadCache* cache, void* p)
{
    if (reinterpret_cast<uintptr_t>(p) & 15)
        return false;
    const uintptr_t key = reinterpret_cast<uintptr_t>(p) >> 13;
    const unsigned entry = static_cast<unsigned>(key) & (kPinnedLeaves - 1);
    const Leaf* leaf = cache->pins[entry].leaf;
    if (!leaf || cache->pins[entry].key != key)
        return false;
    const uint32_t a = Lower(p);
    if (!(__atomic_load_n(&leaf->bits[LeafWord(a)], __ATOMIC_RELAXED) & LeafBit(a)))
        return false; // not a block of this allocator
    const uint64_t word = LoadWord(p);
    const size_t size = static_cast<size_t>(word >> 1);
    if ((word & kCachedMark) || !Reusable(p, size))
        return false;
    Keep(cache, p, word, size);
    return true;
}

// Whether a freed block can serve its 16-byte class again: small, and its gap is at most
// 8 bytes, so the rounded request fits behind the header.
template<class LLAlloc>
inline bool QuellinDefaultAllocator<LLAlloc>::Reusable(const void* p, size_t size)
{
    return size - 1 < kSmallMax && HeapHeader::Gap(p) <= 8;
}

// A live block joins the thread's cache (it stays in the index, marked as cached).
template<class LLAlloc>
inline void QuellinDefaultAllocator<LLAlloc>::Keep(ThreadCache* cache, void* p, uint64_t word, size_t size)
{
    StoreWord(p, word | kCachedMark);
    const int64_t bytes = cache->bytes.load(std::memory_order_relaxed) - static_cast<int64_t>(size);
    const int64_t blocks = cache->blocks.load(std::memory_order_relaxed) - 1;
    cache->bytes.store(bytes, std::memory_order_relaxed);
    cache->blocks.store(blocks, std::memory_order_relaxed);
    const unsigned cls = static_cast<unsigned>((size + 15) >> 4);
    *static_cast<void**>(p) = cache->lists[cls];
    cache->lists[cls] = p;
    if (__builtin_expect(++cache->listCounts[cls] > kClassCapacity || bytes < -kFlushBytes || blocks < -kFlushBlocks,
                         0))
        ReturnHalf(cache, cls);
}

// A full class gives half its blocks back to the system heap under one lock (and the thread's
// counts are handed over on the way).
template<class LLAlloc>
__attribute__((noinline)) void QuellinDefaultAllocator<LLAlloc>::ReturnHalf(ThreadCache* cache, unsigned cls)
{
    void* freed[kClassCapacity + 1];
    int count = 0;
    {
        AllocatorLockGuard guard(m_Lock);
        FlushCountsLocked(cache);
        while (cache->listCounts[cls] > kClassCapacity / 2)
        {
            void* block = cache->lists[cls];
            cache->lists[cls] = *static_cast<void**>(block);
            --cache->listCounts[cls];
            Unregister(block);
            freed[count++] = block;
        }
    }
    for (int i = 0; i < count; ++i)
        LLAlloc::Free(HeapHeader::SystemBlock(freed[i]));
}

template<class LLAlloc>
template<class Field>
int64_t QuellinDefaultAllocator<LLAlloc>::SumLocked(Field field) const
{
    int64_t sum = 0;
    for (const ThreadCache* cache = m_Caches; cache; cache = cache->next)
        sum += field(*cache);
    return sum;
}

template<class LLAlloc>
size_t QuellinDefaultAllocator<LLAlloc>::GetAllocatedMemorySize() const
{
    AllocatorLockGuard guard(m_Lock);
    return m_TotalRequestedBytes +
           SumLocked([](const ThreadCache& c) { return c.bytes.load(std::memory_order_relaxed); });
}

template<class LLAlloc>
size_t QuellinDefaultAllocator<LLAlloc>::GetReservedMemorySize() const
{
    AllocatorLockGuard guard(m_Lock);
    return m_TotalReservedBytes + SumLocked([](const ThreadCache& c) {
               return c.bytes.load(std::memory_order_relaxed) +
                      c.blocks.load(std::memory_order_relaxed) * kBlockOverhead;
           });
}

template<class LLAlloc>
size_t QuellinDefaultAllocator<LLAlloc>::GetAllocatorOverhead() const
{
    AllocatorLockGuard guard(m_Lock);
    return m_BookKeepingMemoryUsage +
           SumLocked([](const ThreadCache& c) { return c.blocks.load(std::memory_order_relaxed) * kBlockOverhead; });
}

template<class LLAlloc>
int QuellinDefaultAllocator<LLAlloc>::GetNumberOfAllocations() const
{
    AllocatorLockGuard guard(m_Lock);
    return m_NumAllocations +
           static_cast<int>(SumLocked([](const ThreadCache& c) { return c.blocks.load(std::memory_order_relaxed); }));
}

template<class LLAlloc>
size_t QuellinDefaultAllocator<LLAlloc>::GetPeakAllocatedMemorySize() const
{
    AllocatorLockGuard guard(m_Lock);
    const uint64_t pending = m_TotalRequestedBytes + SumLocked([](const ThreadCache& c) {
                                 return c.peakBytes.load(std::memory_order_relaxed);
                             });
    return pending > m_PeakRequestedBytes ? pending : m_PeakRequestedBytes;
}

// ---- allocation --------------------------------------------------------------------------

template<class LLAlloc>
void* QuellinDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    // The common path makes no call but tail calls, so it needs no stack frame.
    if (__builtin_expect(alignment == 16 && size - 1 < kSmallMax, 1))
    {
        if (ThreadCache* cache = LocalCache())
        {
            const unsigned cls = static_cast<unsigned>((size + 15) >> 4);
            if (char* p = static_cast<char*>(cache->lists[cls]))
            {
                if (Take(cache, cls, p, size))
                    return FlushCountsAndReturn(cache, p);
                return p;
            }
        }
        return AllocateSmallSlow(size);
    }
    return AllocateLocked(size, alignment);
}

template<class LLAlloc>
void* QuellinDefaultAllocator<LLAlloc>::AllocateLocked(size_t size, size_t alignment)
{
    size_t total;
    if (!HeapHeader::SystemBlockSize(RoundedRequest(size), alignment, &total))
        return nullptr;
    void* system = LLAlloc::Malloc(total);
    if (!system)
        return nullptr;
    void* p = HeapHeader::Write(system, size, alignment);
    {
        ThreadCache* cache = LocalCache();
        AllocatorLockGuard guard(m_Lock);
        if (cache)
            FlushCountsLocked(cache); // keeps the peak exact for this thread
        if (Register(p))
        {
            AddAllocation(size, kBlockOverhead, size + kBlockOverhead);
            return p;
        }
    }
    LLAlloc::Free(system);
    return nullptr;
}

template<class LLAlloc>
void QuellinDefaultAllocator<LLAlloc>::Deallocate(void* p)
{
    TryDeallocate(p);
}

template<class LLAlloc>
bool QuellinDefaultAllocator<LLAlloc>::TryDeallocate(void* p)
{
    if (!p)
        return true;
    ThreadCache* cache = LocalCache();
    if (cache && DeallocateSmall(cache, p))
        return true;
    return TryDeallocateLocked(p, cache);
}

template<class LLAlloc>
bool QuellinDefaultAllocator<LLAlloc>::TryDeallocateLocked(void* p, ThreadCache* cache)
{
    uint64_t word;
    size_t size;
    bool keep;
    {
        AllocatorLockGuard guard(m_Lock);
        if (!Lookup(p))
            return false;
        if (cache)
            FlushCountsLocked(cache);
        word = LoadWord(p);
        size = static_cast<size_t>(word >> 1);
        keep = cache && Reusable(p, size);
        if (keep)
        {
            // The thread pins the block's leaf, so its next frees there skip the lock.
            const uintptr_t key = reinterpret_cast<uintptr_t>(p) >> 13;
            const unsigned entry = static_cast<unsigned>(key) & (kPinnedLeaves - 1);
            if (!cache->pins[entry].leaf || cache->pins[entry].key != key)
            {
                Leaf* leaf = FindOrCreateLeaf(p); // linked already: p's bit is set
                ++leaf->pins;
                if (cache->pins[entry].leaf)
                    UnpinLeaf(cache->pins[entry].key, cache->pins[entry].leaf);
                cache->pins[entry].key = key;
                cache->pins[entry].leaf = leaf;
            }
            // Counted as this thread's free below: the block moves into the thread's counts
            // first, so the sum read under the lock never changes on the way.
            RemoveAllocation(size, kBlockOverhead, size + kBlockOverhead);
            cache->bytes.store(static_cast<int64_t>(size), std::memory_order_relaxed);
            cache->blocks.store(1, std::memory_order_relaxed);
            cache->peakBytes.store(static_cast<int64_t>(size), std::memory_order_relaxed);
        }
        else
        {
            Unregister(p);
            RemoveAllocation(size, kBlockOverhead, size + kBlockOverhead);
        }
    }
    if (keep)
        Keep(cache, p, word, size);
    else
        LLAlloc::Free(HeapHeader::SystemBlock(p));
    return true;
}

template<class LLAlloc>
void* QuellinDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    size_t total;
    if (!HeapHeader::SystemBlockSize(RoundedRequest(size), alignment, &total))
        return nullptr;
    const size_t oldSize = HeapHeader::Size(p);
    const size_t oldGap = HeapHeader::Gap(p);
    ThreadCache* cache = LocalCache();
    // The lock stays held across the system call: the old address must not be handed out
    // and registered by another thread before it has left the index, and the spare nodes
    // taken here guarantee the new address can be registered. On failure nothing changed.
    AllocatorLockGuard guard(m_Lock);
    if (!EnsureSpares())
        return nullptr;
    void* system = LLAlloc::Realloc(HeapHeader::SystemBlock(p), total);
    if (!system)
        return nullptr;
    const size_t gap = HeapHeader::GapFor(system, alignment);
    if (gap != oldGap)
    {
        char* base = static_cast<char*>(system);
        std::memmove(base + gap + HeapHeader::kHeaderSize, base + oldGap + HeapHeader::kHeaderSize,
                     oldSize < size ? oldSize : size);
    }
    void* fresh = HeapHeader::Write(system, size, alignment);
    Unregister(p);
    Register(fresh); // cannot fail: the spares cover a whole path and a new segment
    if (cache)
        FlushCountsLocked(cache);
    m_TotalRequestedBytes += size;
    m_TotalRequestedBytes -= oldSize;
    m_TotalReservedBytes += size;
    m_TotalReservedBytes -= oldSize;
    if (m_TotalRequestedBytes > m_PeakRequestedBytes)
        m_PeakRequestedBytes = m_TotalRequestedBytes;
    return fresh;
}

template<class LLAlloc>
bool QuellinDefaultAllocator<LLAlloc>::Contains(const void* p) const
{
    AllocatorLockGuard guard(m_Lock);
    return Lookup(p);
}

template<class LLAlloc>
size_t QuellinDefaultAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    return HeapHeader::Size(p);
}

template class QuellinDefaultAllocator<LowLevelAllocator>;
