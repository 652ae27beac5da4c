#pragma once
// OpenAddressingMap: the object model's hash table (instance identifiers, class ids, class names).
// Buckets hold {key, value} inline; the bucket count is a power of two (at least 32), probing
// steps forward by 1, 2, 3 ... buckets, and two reserved keys mark empty and deleted buckets.
// The table stays at most half full; erasing leaves a deleted marker and lets the next insertion
// shrink a table that has become mostly empty. Keys and values must be trivially copyable.
//
// Rebuilding a large table into fresh memory is mostly the first touch of its pages. A caller
// that knows how many insertions are coming can have the bucket arrays the table will grow
// into made ready ahead (GrowthCounts, MakeEmptyBuckets, AddSpareBuckets, possibly on another
// thread): a rebuild to a prepared size then only rehashes. Sizes and rules do not change.
//
//     InstanceIDToObjectMap map(kMemBaseObject, 131072);
//     map.Insert(-12, object);
//     Object** found = map.Find(-12);      // null when absent
//     map.Erase(-12);
//     for (auto& bucket : map) ...          // bucket order, live entries only

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Memory/MemoryLabels.h"

// Robert Jenkins' 32-bit integer hash.
inline uint32_t JenkinsIntHash(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

// Signed 32-bit keys: -1 is empty, -2 deleted.
struct Int32KeyTraits
{
    static int32_t Empty() { return -1; }
    static int32_t Deleted() { return -2; }
    static uint32_t Hash(int32_t key) { return JenkinsIntHash(static_cast<uint32_t>(key)); }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};

// C-string keys compared byte-wise; null is empty, a private sentinel deleted. The table
// stores the pointer only: the text must outlive its entry.
struct CStringKeyTraits
{
    static const char* Empty() { return nullptr; }
    static const char* Deleted() { return &s_DeletedMarker; }
    static uint32_t Hash(const char* key)
    {
        uint32_t h = 2166136261u; // FNV-1a
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p)
            h = (h ^ *p) * 16777619u;
        return JenkinsIntHash(h);
    }
    static bool Equal(const char* a, const char* b)
    {
        if (a == b)
            return true;
        if (a == nullptr || b == nullptr || a == &s_DeletedMarker || b == &s_DeletedMarker)
            return false;
        return std::strcmp(a, b) == 0;
    }

private:
    static inline const char s_DeletedMarker = 0;
};

template<typename Key, typename Value, typename KeyTraits>
class OpenAddressingMap
{
    static_assert(std::is_trivially_copyable<Key>::value && std::is_trivially_copyable<Value>::value,
                  "OpenAddressingMap stores plain keys and values");

public:
    struct Bucket
    {
        Key key;
        Value value;
    };

    static constexpr size_t kMinBucketCount = 32;

    // The bucket array is allocated with `bucketLabel`; `expectedCount` sizes it up front
    // (the smallest power of two that holds the count, at least 32).
    explicit OpenAddressingMap(MemLabelIdentifier bucketLabel, size_t expectedCount = 0) : m_Label(bucketLabel)
    {
        size_t count = kMinBucketCount;
        while (count < expectedCount)
            count *= 2;
        Allocate(count);
    }

    ~OpenAddressingMap()
    {
        ReleaseSpareBuckets();
        LabeledFree(m_Buckets, m_Label);
    }

    OpenAddressingMap(const OpenAddressingMap&) = delete;
    OpenAddressingMap& operator=(const OpenAddressingMap&) = delete;

    // Live entries.
    size_t size() const { return m_NumStored - m_NumDeleted; }
    bool empty() const { return size() == 0; }
    size_t bucket_count() const { return m_BucketCount; }
    size_t deleted_count() const { return m_NumDeleted; }

    // Whether the next insertion of an absent key rehashes the whole table (to shrink or to grow
    // it): a cost that callers working to a time budget may want to start a fresh slice with.
    bool NextInsertionRebuilds() const { return ShrinkDue() || m_NumStored + 1 > m_BucketCount / 2; }

    // Null when absent (and for the two reserved keys).
    Value* Find(Key key)
    {
        if (!IsLive(key))
            return nullptr;
        // The first two probes (adjacent buckets) settle most lookups; choosing between them
        // without a branch keeps collisions from costing a misprediction each.
        const size_t mask = m_BucketCount - 1;
        const size_t first = KeyTraits::Hash(key) & mask;
        Bucket* a = &m_Buckets[first];
        Bucket* b = &m_Buckets[(first + 1) & mask];
        // Marked unpredictable so that the compiler selects with a conditional move.
        Bucket* pick = __builtin_expect_with_probability(KeyTraits::Equal(a->key, key), 1, 0.5) ? a : b;
        if (KeyTraits::Equal(pick->key, key))
            return &pick->value;
        if (KeyTraits::Equal(a->key, KeyTraits::Empty()) || KeyTraits::Equal(b->key, KeyTraits::Empty()))
            return nullptr;
        Bucket* bucket = FindBucketFrom((first + 1 + 2) & mask, 3, key);
        return bucket ? &bucket->value : nullptr;
    }

    const Value* Find(Key key) const { return const_cast<OpenAddressingMap*>(this)->Find(key); }

    // The bucket counts of at least `minCount` the table rebuilds to, in order, while
    // `insertions` absent keys are added and nothing is erased (at most `capacity` of them): a
    // shrink that is due, then every growth.
    size_t GrowthCounts(size_t insertions, size_t minCount, size_t* counts, size_t capacity) const
    {
        // A shrink due first rebuilds to a smaller count (deleted entries go).
        size_t live = size();
        size_t buckets = ShrinkDue() ? ShrunkCount(live) : m_BucketCount;
        size_t stored = ShrinkDue() ? live : m_NumStored;
        size_t found = 0;
        if (ShrinkDue() && insertions > 0 && buckets >= minCount && capacity > 0)
            counts[found++] = buckets;
        while (found < capacity)
        {
            const size_t room = buckets / 2 - stored; // insertions before the one that grows
            if (insertions <= room)
                break;
            insertions -= room;
            live += room;
            buckets = GrownCount(live);
            stored = live;
            if (buckets >= minCount)
                counts[found++] = buckets;
        }
        return found;
    }

    // A bucket array of `count` buckets, all empty, allocated with the table's label; null on
    // failure. Touches only the table's label, so any thread may make one.
    Bucket* MakeEmptyBuckets(size_t count) const
    {
        Bucket* buckets = static_cast<Bucket*>(
            LabeledMalloc(count * sizeof(Bucket), alignof(Bucket), m_Label, 0, __FILE__, __LINE__));
        if (buckets != nullptr)
            SetEmpty(buckets, count);
        return buckets;
    }

    // Keeps an array from MakeEmptyBuckets for the next rebuild to `count` buckets (a second
    // array of the same count, or one beyond the spare places, is freed).
    void AddSpareBuckets(Bucket* buckets, size_t count)
    {
        if (buckets == nullptr)
            return;
        Spare* place = nullptr;
        for (Spare& spare : m_Spares)
        {
            if (spare.buckets != nullptr && spare.count == count)
            {
                place = nullptr;
                break;
            }
            if (spare.buckets == nullptr && place == nullptr)
                place = &spare;
        }
        if (place == nullptr)
        {
            LabeledFree(buckets, m_Label);
            return;
        }
        *place = {buckets, count};
    }

    // Frees the spare arrays no rebuild has taken.
    void ReleaseSpareBuckets()
    {
        for (Spare& spare : m_Spares)
        {
            LabeledFree(spare.buckets, m_Label);
            spare = {nullptr, 0};
        }
    }
    size_t spare_count() const
    {
        size_t count = 0;
        for (const Spare& spare : m_Spares)
            count += spare.buckets != nullptr ? 1 : 0;
        return count;
    }

    // Inserts (key, value) unless the key is present; returns the key's bucket and whether
    // it was inserted. The key must not be one of the two reserved keys.
    std::pair<Bucket*, bool> Insert(Key key, Value value)
    {
        if (Bucket* existing = FindBucket(key))
            return {existing, false};
        PrepareForInsertion();
        Bucket* target = FindFreeBucket(key);
        if (KeyTraits::Equal(target->key, KeyTraits::Deleted()))
            --m_NumDeleted;
        else
            ++m_NumStored;
        target->key = key;
        target->value = value;
        return {target, true};
    }

    // Returns true when the key was present.
    bool Erase(Key key)
    {
        if (!IsLive(key))
            return false;
        Bucket* bucket = FindBucket(key);
        if (bucket == nullptr)
            return false;
        bucket->key = KeyTraits::Deleted();
        bucket->value = Value();
        ++m_NumDeleted;
        m_ConsiderShrink = true;
        return true;
    }

    class iterator
    {
    public:
        iterator(Bucket* at, Bucket* end) : m_At(at), m_End(end) { Skip(); }
        Bucket& operator*() const { return *m_At; }
        Bucket* operator->() const { return m_At; }
        iterator& operator++()
        {
            ++m_At;
            Skip();
            return *this;
        }
        bool operator==(const iterator& other) const { return m_At == other.m_At; }
        bool operator!=(const iterator& other) const { return m_At != other.m_At; }

    private:
        void Skip()
        {
            while (m_At != m_End && !IsLive(m_At->key))
                ++m_At;
        }
        Bucket* m_At;
        Bucket* m_End;
    };

    iterator begin() { return iterator(m_Buckets, m_Buckets + m_BucketCount); }
    iterator end() { return iterator(m_Buckets + m_BucketCount, m_Buckets + m_BucketCount); }

private:
    static bool IsLive(Key key)
    {
        return !KeyTraits::Equal(key, KeyTraits::Empty()) && !KeyTraits::Equal(key, KeyTraits::Deleted());
    }

    static void SetEmpty(Bucket* buckets, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            buckets[i].key = KeyTraits::Empty();
            buckets[i].value = Value();
        }
    }

    void Allocate(size_t count)
    {
        m_Buckets = TakeSpare(count);
        if (m_Buckets == nullptr)
            m_Buckets = MakeEmptyBuckets(count);
        m_BucketCount = count;
        m_NumStored = 0;
        m_NumDeleted = 0;
    }

    // A prepared array of `count` buckets (still all empty), or null.
    Bucket* TakeSpare(size_t count)
    {
        for (Spare& spare : m_Spares)
            if (spare.buckets != nullptr && spare.count == count)
            {
                Bucket* buckets = spare.buckets;
                spare = {nullptr, 0};
                return buckets;
            }
        return nullptr;
    }

    // The count a table with `live` entries shrinks to.
    static size_t ShrunkCount(size_t live, size_t count)
    {
        while (count > kMinBucketCount && live * 5 < count / 2)
            count /= 2;
        return count;
    }
    size_t ShrunkCount(size_t live) const { return ShrunkCount(live, m_BucketCount); }

    // The count a table grows to before one more entry joins `live` entries.
    static size_t GrownCount(size_t live)
    {
        size_t count = kMinBucketCount;
        while (!(live + 1 < count / 2))
            count *= 2;
        return count;
    }

    // `key` is live: it never equals the empty or deleted marker.
    Bucket* FindBucket(Key key) { return FindBucketFrom(KeyTraits::Hash(key) & (m_BucketCount - 1), 1, key); }

    // Probes from `index`, whose next step is `step` (the n-th probe adds n).
    Bucket* FindBucketFrom(size_t index, size_t step, Key key)
    {
        const size_t mask = m_BucketCount - 1;
        for (;; ++step)
        {
            Bucket& bucket = m_Buckets[index];
            if (KeyTraits::Equal(bucket.key, key))
                return &bucket;
            if (KeyTraits::Equal(bucket.key, KeyTraits::Empty()))
                return nullptr;
            index = (index + step) & mask;
        }
    }

    // First deleted or empty bucket on the key's probe sequence (the key is known to be absent).
    Bucket* FindFreeBucket(Key key)
    {
        const size_t mask = m_BucketCount - 1;
        size_t index = KeyTraits::Hash(key) & mask;
        for (size_t step = 1;; ++step)
        {
            Bucket& bucket = m_Buckets[index];
            if (!IsLive(bucket.key))
                return &bucket;
            index = (index + step) & mask;
        }
    }

    void PrepareForInsertion()
    {
        const size_t live = size();
        if (m_ConsiderShrink)
        {
            const bool shrink = ShrinkDue();
            m_ConsiderShrink = false;
            if (shrink)
                Rebuild(ShrunkCount(live));
        }
        if (m_NumStored + 1 > m_BucketCount / 2)
            Rebuild(GrownCount(live));
    }

    // A shrink is due only when it makes the table smaller: a rebuild to the same count would
    // only forget deleted entries, and a table that churns (one erase, one insertion, as tweens
    // and pooled objects do every frame) would rehash all its buckets on every insertion.
    bool ShrinkDue() const { return m_ConsiderShrink && ShrunkCount(size()) < m_BucketCount; }

    // Rehashes the live entries into a fresh table; deleted entries are forgotten.
    void Rebuild(size_t count)
    {
        Bucket* old = m_Buckets;
        const size_t oldCount = m_BucketCount;
        Allocate(count);
        for (size_t i = 0; i < oldCount; ++i)
        {
            if (IsLive(old[i].key))
            {
                Bucket* target = FindFreeBucket(old[i].key);
                *target = old[i];
                ++m_NumStored;
            }
        }
        LabeledFree(old, m_Label);
    }

    struct Spare
    {
        Bucket* buckets;
        size_t count;
    };
    static constexpr int kSparePlaces = 8;

    Bucket* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    Spare m_Spares[kSparePlaces] = {};
    size_t m_NumStored = 0; // live plus deleted
    size_t m_NumDeleted = 0;
    MemLabelIdentifier m_Label;
    bool m_ConsiderShrink = false;
};
