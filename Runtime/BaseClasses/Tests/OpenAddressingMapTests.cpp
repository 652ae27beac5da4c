#include "Runtime/BaseClasses/OpenAddressingMap.h"

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

namespace
{
typedef OpenAddressingMap<int32_t, intptr_t, Int32KeyTraits> IntMap;

TEST(OpenAddressingMap, JenkinsHashKnownValues)
{
    // Values of Robert Jenkins' 32-bit integer hash, worked out apart from this code.
    EXPECT_EQ(JenkinsIntHash(0u), 0x6B4ED927u);
    EXPECT_EQ(JenkinsIntHash(1u), 0xB48681B6u);
}

TEST(OpenAddressingMap, MatchesUnorderedMapOverRandomInsertsAndErases)
{
    IntMap map(kMemSTL);
    std::unordered_map<int32_t, intptr_t> reference;
    std::mt19937 random(12345);
    // Keys from a narrow range so that erases hit and deleted buckets get reused.
    std::uniform_int_distribution<int32_t> keys(-40000, 40000);
    for (int step = 0; step < 200000; ++step)
    {
        int32_t key = keys(random);
        if (key == -1 || key == -2)
            continue;
        if (random() % 3 == 0)
        {
            ASSERT_EQ(map.Erase(key), reference.erase(key) == 1) << "step " << step;
        }
        else
        {
            auto inserted = map.Insert(key, step);
            auto expected = reference.emplace(key, step);
            ASSERT_EQ(inserted.second, expected.second) << "step " << step;
            ASSERT_EQ(inserted.first->value, expected.first->second) << "step " << step;
        }
        ASSERT_EQ(map.size(), reference.size());
        int32_t probe = keys(random);
        if (probe != -1 && probe != -2)
        {
            const intptr_t* found = map.Find(probe);
            auto expected = reference.find(probe);
            ASSERT_EQ(found != nullptr, expected != reference.end()) << "probe " << probe;
            if (found)
            {
                ASSERT_EQ(*found, expected->second);
            }
        }
    }
    size_t visited = 0;
    for (auto& bucket : map)
    {
        ++visited;
        auto expected = reference.find(bucket.key);
        ASSERT_NE(expected, reference.end());
        EXPECT_EQ(bucket.value, expected->second);
    }
    EXPECT_EQ(visited, reference.size());
    EXPECT_LE(map.size() * 2, map.bucket_count());
}

TEST(OpenAddressingMap, GrowsWhenMoreThanHalfTheBucketsWouldBeStored)
{
    struct Case
    {
        int inserts;
        size_t buckets;
    };
    const Case cases[] = {{0, 32}, {16, 32}, {17, 64}, {32, 64}, {33, 128}, {65, 256}};
    for (const Case& c : cases)
    {
        IntMap map(kMemSTL);
        for (int i = 0; i < c.inserts; ++i)
            map.Insert(i * 2, i);
        EXPECT_EQ(map.bucket_count(), c.buckets) << c.inserts << " inserts";
    }
}

TEST(OpenAddressingMap, SizedForExpectedCountUpFront)
{
    IntMap map(kMemSTL, 0x20000);
    EXPECT_EQ(map.bucket_count(), 131072u);
    IntMap small(kMemSTL, 5);
    EXPECT_EQ(small.bucket_count(), 32u);
}

TEST(OpenAddressingMap, ErasedKeyIsGoneAndReinsertReusesTheDeletedBucket)
{
    IntMap map(kMemSTL);
    for (int i = 0; i < 10; ++i)
        map.Insert(-12 - 2 * i, i);
    ASSERT_TRUE(map.Erase(-14));
    EXPECT_EQ(map.Find(-14), nullptr);
    EXPECT_EQ(map.deleted_count(), 1u);
    EXPECT_FALSE(map.Erase(-14));

    // The next insertion would shrink a mostly empty table; 9 of 32 is not.
    auto inserted = map.Insert(-14, 99);
    EXPECT_TRUE(inserted.second);
    EXPECT_EQ(map.deleted_count(), 0u);
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_EQ(*map.Find(-14), 99);
    EXPECT_EQ(map.size(), 10u);
}

TEST(OpenAddressingMap, InsertionAfterEraseShrinksAMostlyEmptyTable)
{
    IntMap map(kMemSTL);
    for (int i = 0; i < 33; ++i)
        map.Insert(i, i);
    ASSERT_EQ(map.bucket_count(), 128u);
    for (int i = 0; i < 30; ++i)
        map.Erase(i);
    EXPECT_EQ(map.bucket_count(), 128u); // erasing alone never resizes
    map.Insert(1000, 1000);
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_EQ(map.deleted_count(), 0u);
    EXPECT_EQ(map.size(), 4u);
    for (int i = 30; i < 33; ++i)
        EXPECT_NE(map.Find(i), nullptr);
}

// A table between a tenth and a fifth full cannot shrink (half its buckets would hold more than
// a fifth): erasing and inserting one key at a time, as pooled objects churn every frame, keeps
// its buckets instead of rehashing them all on each insertion.
TEST(OpenAddressingMap, ChurnInATableThatCannotShrinkRehashesNothing)
{
    IntMap map(kMemSTL);
    for (int i = 0; i < 100; ++i)
        map.Insert(i, i);
    ASSERT_EQ(map.bucket_count(), 256u);
    for (int i = 0; i < 60; ++i)
        map.Erase(i);
    for (int key = 1000; key < 1020; ++key) // stays under the half-full growth point
    {
        EXPECT_FALSE(map.NextInsertionRebuilds()) << key;
        map.Insert(key, key);
        map.Erase(key);
    }
    EXPECT_EQ(map.bucket_count(), 256u);
    EXPECT_GE(map.deleted_count(), 60u); // never forgotten by a same-size rebuild
    EXPECT_EQ(map.size(), 40u);
    for (int i = 60; i < 100; ++i)
        EXPECT_NE(map.Find(i), nullptr);
}

TEST(OpenAddressingMap, StringKeysCompareByContent)
{
    OpenAddressingMap<const char*, int, CStringKeyTraits> map(kMemSTL);
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("Class" + std::to_string(i));
    for (int i = 0; i < 100; ++i)
        map.Insert(names[i].c_str(), i);
    std::string probe = "Class42";
    ASSERT_NE(map.Find(probe.c_str()), nullptr);
    EXPECT_EQ(*map.Find(probe.c_str()), 42);
    EXPECT_EQ(map.Find("class42"), nullptr);
    EXPECT_TRUE(map.Erase("Class42"));
    EXPECT_EQ(map.Find("Class42"), nullptr);
    EXPECT_EQ(map.size(), 99u);
}
}

// The forecast agrees with what the insertion then does, for growth and for a shrink, and does
// not fire for a table marked for shrinking that is not mostly empty.
TEST(OpenAddressingMap, NextInsertionRebuildsForecastsEveryResize)
{
    IntMap map(kMemSTL);
    int next = 0;
    auto insertChecked = [&](int key) {
        const bool forecast = map.NextInsertionRebuilds();
        const size_t before = map.bucket_count();
        map.Insert(key, key);
        // Every resize in this sequence changes the bucket count.
        const bool rebuilt = map.bucket_count() != before;
        EXPECT_EQ(forecast, rebuilt) << "key " << key << ", " << before << " buckets";
    };
    for (; next < 70; ++next)
        insertChecked(next);
    ASSERT_EQ(map.bucket_count(), 256u);
    for (int i = 0; i < 60; ++i)
        map.Erase(i);
    EXPECT_TRUE(map.NextInsertionRebuilds()); // 10 live of 256: under a fifth
    insertChecked(next++);
    EXPECT_EQ(map.bucket_count(), 64u);
    for (; next < 90; ++next)
        insertChecked(next);
    map.Erase(60);
    EXPECT_FALSE(map.NextInsertionRebuilds()); // 29 live of 64 is not under a fifth
    insertChecked(next++);
}

// The bucket counts GrowthCounts lists are the ones the table then passes through while that
// many keys are inserted: from a fresh table, from one marked for shrinking (it shrinks first),
// from one that holds deleted entries, and with a lower bound on the counts listed.
TEST(OpenAddressingMap, GrowthCountsListsTheRebuildsInsertionsWillMake)
{
    struct Case
    {
        const char* name;
        int initial;     // keys inserted first (from 0)
        int erased;      // then erased (the lowest ones)
        int insertions;  // forecast and then made
        size_t minCount; // lowest count listed
    };
    const Case cases[] = {
        {"fresh", 0, 0, 5000, 32},
        {"fresh, large only", 0, 0, 5000, 1024},
        {"shrink first", 3000, 2900, 3000, 32},
        {"deleted entries kept", 200, 100, 700, 32},
        {"deleted entries, shrink not due", 200, 30, 700, 32},
        {"no growth", 10, 0, 5, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IntMap map(kMemSTL);
        int next = 0;
        for (; next < c.initial; ++next)
            map.Insert(next, next);
        for (int i = 0; i < c.erased; ++i)
            map.Erase(i);
        size_t forecast[16];
        const size_t listed = map.GrowthCounts(c.insertions, c.minCount, forecast, 16);
        std::vector<size_t> seen;
        for (int i = 0; i < c.insertions; ++i, ++next)
        {
            const size_t before = map.bucket_count();
            const size_t deletedBefore = map.deleted_count();
            map.Insert(next, next);
            // A rebuild changes the count or forgets the deleted entries (several at once).
            const bool rebuilt = map.bucket_count() != before || (deletedBefore > 1 && map.deleted_count() == 0);
            if (rebuilt && map.bucket_count() >= c.minCount)
                seen.push_back(map.bucket_count());
        }
        EXPECT_EQ(std::vector<size_t>(forecast, forecast + listed), seen);
    }
}

// Spare arrays are taken by the rebuilds of their size and change nothing that shows: the same
// keys land in the same buckets (iteration order) as in a table that allocates every time. A
// spare of a size no rebuild reaches stays until released; a second one of a size is refused.
TEST(OpenAddressingMap, SpareBucketArraysServeRebuildsOfTheirSize)
{
    IntMap plain(kMemSTL);
    IntMap prepared(kMemSTL);
    size_t counts[8];
    const size_t listed = prepared.GrowthCounts(3000, 256, counts, 8);
    ASSERT_EQ(listed, 6u); // 256 up to 8192, where 3000 keys fit
    for (size_t i = 0; i < listed; ++i)
        prepared.AddSpareBuckets(prepared.MakeEmptyBuckets(counts[i]), counts[i]);
    prepared.AddSpareBuckets(prepared.MakeEmptyBuckets(counts[0]), counts[0]); // refused: freed
    prepared.AddSpareBuckets(prepared.MakeEmptyBuckets(1 << 16), 1 << 16);     // never reached
    EXPECT_EQ(prepared.spare_count(), listed + 1);
    for (int key = 0; key < 3000; ++key)
    {
        plain.Insert(key * 7, key);
        prepared.Insert(key * 7, key);
    }
    EXPECT_EQ(prepared.spare_count(), 1u);
    ASSERT_EQ(prepared.bucket_count(), plain.bucket_count());
    std::vector<int32_t> plainOrder, preparedOrder;
    for (auto& bucket : plain)
        plainOrder.push_back(bucket.key);
    for (auto& bucket : prepared)
        preparedOrder.push_back(bucket.key);
    EXPECT_EQ(preparedOrder, plainOrder);
    prepared.ReleaseSpareBuckets();
    EXPECT_EQ(prepared.spare_count(), 0u);
}
