#include "Runtime/Core/Memory/LiveBlockIndex.h"

#include <cstdlib>

namespace
{
// Level 0 is the root (address bits 40-48), level 3 the last inner level (bits 13-21).
inline unsigned ChildIndex(uintptr_t address, int level)
{
    return static_cast<unsigned>(address >> (13 + (3 - level) * 9)) & 511u;
}

uint64_t s_NextIdentity = 1;
}

constinit thread_local LiveBlockIndex::LastLeaf LiveBlockIndex::t_LastLeaves[kLastLeaves] = {};

LiveBlockIndex::LiveBlockIndex() : m_Identity(__atomic_fetch_add(&s_NextIdentity, 1, __ATOMIC_RELAXED))
{
}

LiveBlockIndex::~LiveBlockIndex()
{
    if (void* root = __atomic_load_n(&m_Root, __ATOMIC_ACQUIRE))
        FreeSubtree(root, 0);
}

void LiveBlockIndex::FreeSubtree(void* node, int level)
{
    if (level < kInnerLevels)
        for (void*& child : static_cast<Inner*>(node)->child)
            if (void* c = __atomic_load_n(&child, __ATOMIC_ACQUIRE))
                FreeSubtree(c, level + 1);
    std::free(node);
}

// A zeroed node is linked into an empty slot with release order; walks read links with
// acquire order, so they see its zeroed contents. The loser of a race frees its node.
void* LiveBlockIndex::Link(void** slot, size_t size, size_t* nodeBytes)
{
    void* fresh = std::calloc(1, size);
    if (fresh == nullptr)
        return nullptr;
    void* expected = nullptr;
    if (__atomic_compare_exchange_n(slot, &expected, fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    {
        __atomic_add_fetch(nodeBytes, size, __ATOMIC_RELAXED);
        return fresh;
    }
    std::free(fresh);
    return expected;
}

LiveBlockIndex::Leaf* LiveBlockIndex::WalkToLeaf(uintptr_t address, bool create)
{
    void* node = __atomic_load_n(&m_Root, __ATOMIC_ACQUIRE);
    if (node == nullptr)
    {
        if (!create || (node = Link(&m_Root, sizeof(Inner), &m_NodeBytes)) == nullptr)
            return nullptr;
    }
    for (int level = 0; level < kInnerLevels; ++level)
    {
        void** slot = &static_cast<Inner*>(node)->child[ChildIndex(address, level)];
        void* child = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
        if (child == nullptr)
        {
            if (!create)
                return nullptr;
            child = Link(slot, level + 1 < kInnerLevels ? sizeof(Inner) : sizeof(Leaf), &m_NodeBytes);
            if (child == nullptr)
                return nullptr;
        }
        node = child;
    }
    const uintptr_t key = address >> kLeafShift;
    t_LastLeaves[key & (kLastLeaves - 1)] = {m_Identity, key, node};
    return static_cast<Leaf*>(node);
}

bool LiveBlockIndex::Insert(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (!Indexable(address))
        return false;
    Leaf* leaf = FindLeaf(address, true);
    if (leaf == nullptr)
        return false;
    const unsigned granule = Granule(address);
    __atomic_fetch_or(&leaf->words[granule >> 6], uint64_t(1) << (granule & 63), __ATOMIC_RELAXED);
    return true;
}

bool LiveBlockIndex::Remove(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (!Indexable(address))
        return false;
    Leaf* leaf = FindLeaf(address, false);
    if (leaf == nullptr)
        return false;
    const unsigned granule = Granule(address);
    const uint64_t bit = uint64_t(1) << (granule & 63);
    return (__atomic_fetch_and(&leaf->words[granule >> 6], ~bit, __ATOMIC_RELAXED) & bit) != 0;
}
