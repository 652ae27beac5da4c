#include "Runtime/GI/SortedHashSet.h"

#include <algorithm>

#include "Runtime/Core/Strings/SpookyHash.h"

Hash128 ChainHash128(const Hash128* keys, size_t count)
{
    Hash128 hash;
    for (size_t i = 0; i < count; ++i)
        SpookyHash::Hash128(keys[i].u64, sizeof(keys[i].u64), &hash.u64[0], &hash.u64[1]);
    return hash;
}

template<class Entry>
void SortedHashSetBase<Entry>::clear()
{
    m_Entries.clear();
    m_NeedsSort = false;
    m_HashStale = true;
}

template<class Entry>
void SortedHashSetBase<Entry>::push_back(const Entry& entry)
{
    m_Entries.push_back(entry);
    m_NeedsSort = true;
    m_HashStale = true;
}

template<class Entry>
void SortedHashSetBase<Entry>::Sort() const
{
    if (!m_NeedsSort)
        return;
    auto less = [](const Entry& a, const Entry& b) { return SortedHashKey(a) < SortedHashKey(b); };
    std::stable_sort(m_Entries.begin(), m_Entries.end(), less);
    auto same = [](const Entry& a, const Entry& b) { return SortedHashKey(a) == SortedHashKey(b); };
    Entry* last = std::unique(m_Entries.begin(), m_Entries.end(), same);
    m_Entries.resize_uninitialized(static_cast<size_t>(last - m_Entries.begin()));
    m_NeedsSort = false;
}

template<class Entry>
const Entry* SortedHashSetBase<Entry>::begin() const
{
    Sort();
    return m_Entries.begin();
}

template<class Entry>
ptrdiff_t SortedHashSetBase<Entry>::Find(const Hash128& key) const
{
    const Entry* first = begin();
    const Entry* last = first + m_Entries.size();
    const Entry* at =
        std::lower_bound(first, last, key, [](const Entry& e, const Hash128& k) { return SortedHashKey(e) < k; });
    return at != last && SortedHashKey(*at) == key ? at - first : -1;
}

template<class Entry>
bool SortedHashSetBase<Entry>::Remove(const Hash128& key)
{
    const ptrdiff_t index = Find(key);
    if (index < 0)
        return false;
    m_Entries[static_cast<size_t>(index)] = m_Entries.back();
    m_Entries.pop_back();
    m_NeedsSort = true;
    m_HashStale = true;
    return true;
}

template<class Entry>
const Hash128& SortedHashSetBase<Entry>::GetHash() const
{
    Sort();
    if (m_HashStale)
    {
        Hash128 hash;
        for (const Entry& entry : m_Entries)
            SpookyHash::Hash128(SortedHashKey(entry).u64, 16, &hash.u64[0], &hash.u64[1]);
        m_Hash = hash;
        m_HashStale = false;
    }
    return m_Hash;
}

const Hash128* SortedHashPairSet::FindValue(const Hash128& key) const
{
    const ptrdiff_t index = Find(key);
    return index >= 0 ? &(*this)[static_cast<size_t>(index)].value : nullptr;
}

template<class LiveEntry>
size_t ComputeHashSetDifference(const SortedHashSetBase<LiveEntry>& live, const SortedHashSet& wanted,
                                dynamic_array<Hash128>& outAdded, dynamic_array<LiveEntry>& outRemoved)
{
    if (live.GetHash() == wanted.GetHash())
        return 0;
    const LiveEntry* l = live.begin();
    const LiveEntry* lEnd = live.end();
    const Hash128* w = wanted.begin();
    const Hash128* wEnd = wanted.end();
    while (l != lEnd || w != wEnd)
    {
        if (l == lEnd || (w != wEnd && *w < SortedHashKey(*l)))
            outAdded.push_back(*w++);
        else if (w == wEnd || SortedHashKey(*l) < *w)
            outRemoved.push_back(*l++);
        else
        {
            ++l;
            ++w;
        }
    }
    return outAdded.size() + outRemoved.size();
}

template class SortedHashSetBase<Hash128>;
template class SortedHashSetBase<SortedHashPair>;
template size_t ComputeHashSetDifference(const SortedHashSetBase<Hash128>&, const SortedHashSet&,
                                         dynamic_array<Hash128>&, dynamic_array<Hash128>&);
template size_t ComputeHashSetDifference(const SortedHashSetBase<SortedHashPair>&, const SortedHashSet&,
                                         dynamic_array<Hash128>&, dynamic_array<SortedHashPair>&);
