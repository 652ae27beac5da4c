#include "Runtime/GI/SortedHashSet.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Strings/SpookyHash.h"

namespace
{
Hash128 H(uint64_t a, uint64_t b = 0)
{
    Hash128 h;
    h.u64[0] = a;
    h.u64[1] = b;
    return h;
}
} // namespace

TEST(SortedHashSet, SortsDropsDuplicatesAndHashesTheSortedKeysChained)
{
    SortedHashSet set;
    set.push_back(H(3));
    set.push_back(H(1, 9));
    set.push_back(H(3));
    set.push_back(H(1, 2));
    EXPECT_TRUE(set.NeedsSort());
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0], H(1, 2));
    EXPECT_EQ(set[1], H(1, 9));
    EXPECT_EQ(set[2], H(3));

    uint64_t h1 = 0, h2 = 0;
    for (const Hash128& key : {H(1, 2), H(1, 9), H(3)})
        SpookyHash::Hash128(key.u64, 16, &h1, &h2);
    EXPECT_EQ(set.GetHash(), H(h1, h2));
    EXPECT_EQ(ChainHash128(set.begin(), set.size()), H(h1, h2));

    // Same keys in another order: equal. Removal changes the hash.
    SortedHashSet other;
    for (const Hash128& key : {H(3), H(1, 2), H(1, 9)})
        other.push_back(key);
    EXPECT_TRUE(set.Equals(other));
    EXPECT_TRUE(other.Remove(H(1, 9)));
    EXPECT_FALSE(other.Remove(H(7)));
    EXPECT_FALSE(set.Equals(other));
    EXPECT_EQ(other.Find(H(3)), 1);

    // A pair set hashes its keys only.
    SortedHashPairSet pairs;
    pairs.Insert(H(1, 9), H(100));
    pairs.Insert(H(3), H(300));
    pairs.Insert(H(1, 2), H(200));
    EXPECT_TRUE(pairs.Equals(set));
    ASSERT_NE(pairs.FindValue(H(3)), nullptr);
    EXPECT_EQ(*pairs.FindValue(H(3)), H(300));
    EXPECT_EQ(pairs.FindValue(H(4)), nullptr);
}

TEST(SortedHashSet, DifferenceListsAddsAndRemovesOnlyWhenTheHashesDiffer)
{
    SortedHashPairSet live;
    live.Insert(H(1), H(10));
    live.Insert(H(2), H(20));
    SortedHashSet wanted;
    wanted.push_back(H(2));
    wanted.push_back(H(1));
    dynamic_array<Hash128> added;
    dynamic_array<SortedHashPair> removed;
    EXPECT_EQ(ComputeHashSetDifference(live, wanted, added, removed), 0u);

    wanted.Remove(H(1));
    wanted.push_back(H(3));
    EXPECT_EQ(ComputeHashSetDifference(live, wanted, added, removed), 2u);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], H(3));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].value, H(10));

    SortedHashSet empty;
    SortedHashPairSet none;
    dynamic_array<Hash128> a2;
    dynamic_array<SortedHashPair> r2;
    EXPECT_EQ(ComputeHashSetDifference(none, empty, a2, r2), 0u);
}
