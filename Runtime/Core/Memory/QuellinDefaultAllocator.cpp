#include "Runtime/Core/Memory/QuellinDefaultAllocator.h"

#include "Runtime/Core/Memory/HeapHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"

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
}

template<class LLAlloc>
QuellinDefaultAllocator<LLAlloc>::QuellinDefaultAllocator(const char* name)
    : BaseAllocator(name), m_Segments(m_InlineSegments)
{
}

template<class LLAlloc>
QuellinDefaultAllocator<LLAlloc>::~QuellinDefaultAllocator()
{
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
template<class Node>
Node* TakeNode(Node** spares, int& spareCount, uint64_t& overhead)
{
    if (spareCount)
        return spares[--spareCount];
    Node* node = static_cast<Node*>(LowLevelCalloc(1, sizeof(Node)));
    if (node)
        overhead += sizeof(Node);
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
    overhead -= sizeof(Node);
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
            void* node = LowLevelCalloc(1, size);
            if (!node)
                return false;
            m_BookKeepingMemoryUsage += size;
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
        cached.leaf->bits[LeafWord(a)] |= LeafBit(a);
        ++cached.leaf->count;
        return true;
    }
    return RegisterSlow(p);
}

template<class LLAlloc>
bool QuellinDefaultAllocator<LLAlloc>::RegisterSlow(const void* p)
{
    // Make sure every node the path may need exists before anything is linked.
    if (!EnsureSpares())
        return false;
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
    leaf->bits[LeafWord(a)] |= LeafBit(a);
    ++leaf->count;
    CacheLeaf(reinterpret_cast<uintptr_t>(p) >> 13, leaf);
    return true;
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
        return cached.leaf->bits[LeafWord(a)] & LeafBit(a);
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
    return leaf && (leaf->bits[LeafWord(a)] & LeafBit(a));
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
        uint32_t& word = cached.leaf->bits[LeafWord(a)];
        if (!(word & LeafBit(a)))
            return false;
        word &= ~LeafBit(a);
        --cached.leaf->count;
        return true;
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
    if (!leaf || !(leaf->bits[LeafWord(a)] & LeafBit(a)))
        return false;
    leaf->bits[LeafWord(a)] &= ~LeafBit(a);
    const uintptr_t key = reinterpret_cast<uintptr_t>(p) >> 13;
    if (--leaf->count)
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
    if (cached.leaf && cached.key != key && cached.leaf->count == 0)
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
        if (cached.leaf && cached.leaf->count == 0)
            ReleaseEmptyLeaf(cached.key);
}

template<class LLAlloc>
int QuellinDefaultAllocator<LLAlloc>::GetIndexSegmentCount()
{
    AllocatorLockGuard guard(m_Lock);
    ReleaseCachedEmptyLeaves();
    int count = 0;
    for (int i = 0; i < m_SegmentCount; ++i)
        count += m_Segments[i].root ? 1 : 0;
    return count;
}

// ---- allocation --------------------------------------------------------------------------

template<class LLAlloc>
void* QuellinDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    size_t total;
    if (!HeapHeader::SystemBlockSize(size, alignment, &total))
        return nullptr;
    void* system = LLAlloc::Malloc(total);
    if (!system)
        return nullptr;
    void* p = HeapHeader::Write(system, size, alignment);
    {
        AllocatorLockGuard guard(m_Lock);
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
    if (!p)
        return;
    const size_t size = HeapHeader::Size(p);
    {
        AllocatorLockGuard guard(m_Lock);
        RemoveAllocation(size, kBlockOverhead, size + kBlockOverhead);
        Unregister(p);
    }
    LLAlloc::Free(HeapHeader::SystemBlock(p));
}

template<class LLAlloc>
bool QuellinDefaultAllocator<LLAlloc>::TryDeallocate(void* p)
{
    if (!p)
        return true;
    {
        AllocatorLockGuard guard(m_Lock);
        if (!Unregister(p))
            return false;
        const size_t size = HeapHeader::Size(p);
        RemoveAllocation(size, kBlockOverhead, size + kBlockOverhead);
    }
    LLAlloc::Free(HeapHeader::SystemBlock(p));
    return true;
}

template<class LLAlloc>
void* QuellinDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    size_t total;
    if (!HeapHeader::SystemBlockSize(size, alignment, &total))
        return nullptr;
    const size_t oldSize = HeapHeader::Size(p);
    const size_t oldGap = HeapHeader::Gap(p);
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
