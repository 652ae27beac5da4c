#pragma once
// LiveBlockIndex: the exact set of live block addresses of one allocator, so that its
// ownership test never reads memory in front of a pointer it may not own. Lock-free: any
// thread may insert, remove and look up at any time.
//
//     LiveBlockIndex m_Blocks;
//     void* p = ...;                       // a new block, 16-byte aligned
//     if (!m_Blocks.Insert(p)) { ... }     // no memory for the index: give the block back
//     m_Blocks.Contains(p);                // true for exactly the inserted start address
//     if (m_Blocks.Remove(p)) free(...);   // true once: a second free of p finds nothing
//
// A radix tree over the address: one bit per 16-byte granule, in leaves of 512 bits (8 KiB
// of address space), below four levels of 512 children. Nodes come from the system heap
// (never from the memory manager), are created on first use and live until the index is
// destroyed, so a walk never meets a freed node; the cost is one bit per 16 bytes of address
// range ever used (under 1 % of the span the blocks were spread over). Each thread remembers
// the last leaves it used (16, by address), so blocks near each other skip the walk.
// Addresses from 2^49 up (unused by Linux unless asked for) are not indexed: Insert refuses
// them.

#include <cstddef>
#include <cstdint>

class LiveBlockIndex
{
public:
    LiveBlockIndex();
    // Frees every node; no other thread may use the index any more.
    ~LiveBlockIndex();
    LiveBlockIndex(const LiveBlockIndex&) = delete;
    LiveBlockIndex& operator=(const LiveBlockIndex&) = delete;

    // Adds a 16-byte aligned address. False when it cannot be indexed (misaligned, beyond
    // the indexed range, or no memory for a node); the set is then unchanged.
    bool Insert(const void* p);
    // Takes the address out; false when it was not in the set.
    bool Remove(const void* p);
    // Inline down to the remembered leaf: a free asks this on every block it is handed, and a
    // call with the walk's frame around it cost more than the answer.
    bool Contains(const void* p) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        if (!Indexable(address))
            return false;
        const Leaf* leaf = const_cast<LiveBlockIndex*>(this)->FindLeaf(address, false);
        if (leaf == nullptr)
            return false;
        const unsigned granule = Granule(address);
        return (__atomic_load_n(&leaf->words[granule >> 6], __ATOMIC_RELAXED) >> (granule & 63)) & 1;
    }

    // Bytes held by the nodes.
    size_t GetOverheadBytes() const { return __atomic_load_n(&m_NodeBytes, __ATOMIC_RELAXED); }

private:
    enum
    {
        kLevelBits = 9,
        kFanout = 1 << kLevelBits,
        kLeafWords = kFanout / 64,
        kGranuleShift = 4,
        kLeafShift = kGranuleShift + kLevelBits, // address bits 4-12 pick a bit in a leaf
        kInnerLevels = 4,                        // bits 13-21, 22-30, 31-39, 40-48
        kIndexedBits = kLeafShift + kInnerLevels * kLevelBits,
    };

    // Plain words, every access an atomic built-in: zeroed system memory is an empty node.
    struct Leaf
    {
        uint64_t words[kLeafWords];
    };
    struct Inner
    {
        void* child[kFanout];
    };

    // Leaves this thread used lately, of which index and for which 8 KiB of address space,
    // direct-mapped by that key: the system heap serves each size class from its own region, so
    // blocks of mixed sizes would evict a single remembered leaf at every turn.
    struct LastLeaf
    {
        uint64_t identity;
        uintptr_t key;
        void* leaf;
    };
    static constexpr unsigned kLastLeaves = 16;
    static constinit thread_local LastLeaf t_LastLeaves[kLastLeaves];

    static bool Indexable(uintptr_t address)
    {
        return address != 0 && (address & 15) == 0 && (address >> kIndexedBits) == 0;
    }
    static unsigned Granule(uintptr_t address)
    {
        return static_cast<unsigned>(address >> kGranuleShift) & (kFanout - 1);
    }
    // The leaf for the address, created with its path when `create` is set; null when
    // absent (or when creating failed). Inline down to the leaf this thread remembers.
    Leaf* FindLeaf(uintptr_t address, bool create)
    {
        const uintptr_t key = address >> kLeafShift;
        const LastLeaf& last = t_LastLeaves[key & (kLastLeaves - 1)];
        if (last.identity == m_Identity && last.key == key) [[likely]]
            return static_cast<Leaf*>(last.leaf);
        return WalkToLeaf(address, create);
    }
    // FindLeaf past the remembered leaf: the walk from the root, remembering the leaf found.
    Leaf* WalkToLeaf(uintptr_t address, bool create);
    static void* Link(void** slot, size_t size, size_t* nodeBytes);
    static void FreeSubtree(void* node, int level);

    void* m_Root = nullptr;
    size_t m_NodeBytes = 0;
    // Never reused, unlike the index's address: names this index in the threads' caches.
    uint64_t m_Identity;
};
