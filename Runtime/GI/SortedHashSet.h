#pragma once
// SortedHashSet and SortedHashPairSet: the lazily sorted key sets of real-time GI (systems, probe
// sets, atlases) and their content hash, by which the GI code finds out whether two sets differ
// without walking them.
//
//     SortedHashSet wanted;
//     wanted.push_back(key);                         // marks the set unsorted and stale
//     if (!wanted.Equals(live)) ...                  // compares the content hashes
//
// Reads sort the keys ascending (as two unsigned 64-bit words, first word first) and drop
// duplicates. The content hash is SpookyHash V2 128-bit chained over the sorted keys (each key
// hashed with the previous result as its two seeds, the first with 0, 0), recomputed only when
// stale; the pair set hashes its keys only, so it equals a plain set of the same keys.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/Hash128.h"

struct SortedHashPair
{
    Hash128 key;
    Hash128 value;
};

template<class Entry>
class SortedHashSetBase
{
public:
    SortedHashSetBase() : m_Entries(kMemGI) {}

    size_t size() const
    {
        Sort();
        return m_Entries.size();
    }
    bool empty() const { return m_Entries.empty(); }
    void clear();
    // Appends at the end; the set is unsorted and stale until the next read.
    void push_back(const Entry& entry);
    // Sorted entries.
    const Entry* begin() const;
    const Entry* end() const { return begin() + m_Entries.size(); }
    const Entry& operator[](size_t index) const { return begin()[index]; }
    // Index of the key in sorted order, or -1.
    ptrdiff_t Find(const Hash128& key) const;
    bool Contains(const Hash128& key) const { return Find(key) >= 0; }
    // Swaps the found entry with the last and shrinks by one; false when absent.
    bool Remove(const Hash128& key);
    // The content hash over the sorted keys.
    const Hash128& GetHash() const;
    bool Equals(const Hash128& otherHash) const { return GetHash() == otherHash; }
    template<class Other>
    bool Equals(const SortedHashSetBase<Other>& other) const
    {
        return GetHash() == other.GetHash();
    }

    bool NeedsSort() const { return m_NeedsSort; }
    bool IsHashStale() const { return m_HashStale; }

protected:
    void Sort() const;

    mutable dynamic_array<Entry> m_Entries;
    mutable Hash128 m_Hash;
    mutable bool m_NeedsSort = false;
    mutable bool m_HashStale = true;
};

class SortedHashSet : public SortedHashSetBase<Hash128>
{
};

class SortedHashPairSet : public SortedHashSetBase<SortedHashPair>
{
public:
    void Insert(const Hash128& key, const Hash128& value) { push_back(SortedHashPair{key, value}); }
    // The value of the key, or null.
    const Hash128* FindValue(const Hash128& key) const;
};

// The key of an entry of either set.
inline const Hash128& SortedHashKey(const Hash128& entry)
{
    return entry;
}
inline const Hash128& SortedHashKey(const SortedHashPair& entry)
{
    return entry.key;
}

// Chained SpookyHash over 16-byte keys: the hash of SortedHashSet's content.
Hash128 ChainHash128(const Hash128* keys, size_t count);

// Keys only in wanted go to outAdded; entries only in live to outRemoved; equal keys are skipped.
// Nothing when both hashes are equal. Returns the sum of both lists' lengths.
template<class LiveEntry>
size_t ComputeHashSetDifference(const SortedHashSetBase<LiveEntry>& live, const SortedHashSet& wanted,
                                dynamic_array<Hash128>& outAdded, dynamic_array<LiveEntry>& outRemoved);

extern template class SortedHashSetBase<Hash128>;
extern template class SortedHashSetBase<SortedHashPair>;
extern template size_t ComputeHashSetDifference(const SortedHashSetBase<Hash128>&, const SortedHashSet&,
                                                dynamic_array<Hash128>&, dynamic_array<Hash128>&);
extern template size_t ComputeHashSetDifference(const SortedHashSetBase<SortedHashPair>&, const SortedHashSet&,
                                                dynamic_array<Hash128>&, dynamic_array<SortedHashPair>&);
