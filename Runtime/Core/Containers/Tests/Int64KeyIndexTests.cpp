#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Containers/Int64KeyIndex.h"

namespace
{
// The answer a binary search of the sorted keys gives: the position, or -1.
int64_t SearchSorted(const std::vector<int64_t>& keys, int64_t key)
{
    auto found = std::lower_bound(keys.begin(), keys.end(), key);
    return found != keys.end() && *found == key ? found - keys.begin() : -1;
}

std::vector<int64_t> Scattered(size_t count, uint64_t seed)
{
    std::vector<int64_t> keys;
    uint64_t x = seed;
    while (keys.size() < count)
    {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        keys.push_back(static_cast<int64_t>(x));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}
} // namespace

// Every key is found at the position a search of the sorted table finds, and keys next to them,
// the extremes and zero are absent unless stored: over tables small and large, scattered and
// consecutive (which hash into neighbouring probe runs), with negative keys and the extremes.
TEST(Int64KeyIndex, FindsWhatASearchOfTheSortedTableFinds)
{
    std::vector<std::vector<int64_t>> tables = {
        {42},
        {INT64_MIN, -1, 0, 1, INT64_MAX},
        Scattered(1000, 1),
        Scattered(70000, 7),
    };
    std::vector<int64_t> consecutive(5000);
    for (size_t i = 0; i < consecutive.size(); ++i)
        consecutive[i] = int64_t(i) * 16 - 4000;
    tables.push_back(consecutive);

    for (const std::vector<int64_t>& keys : tables)
    {
        SCOPED_TRACE(keys.size());
        Int64KeyIndex index(kMemTempAlloc);
        index.Build(keys.data(), keys.size());
        ASSERT_FALSE(index.empty());
        for (size_t i = 0; i < keys.size(); ++i)
        {
            ASSERT_EQ(index.Find(keys[i]), int64_t(i));
            // Neighbours wrap at the ends (in unsigned arithmetic, without overflow) and are skipped there.
            for (int64_t probe : {int64_t(uint64_t(keys[i]) - 1), int64_t(uint64_t(keys[i]) + 1)})
                if (probe != INT64_MAX && probe != INT64_MIN)
                {
                    ASSERT_EQ(index.Find(probe), SearchSorted(keys, probe));
                }
        }
        for (int64_t probe : {INT64_MIN, int64_t(0), INT64_MAX, int64_t(-4000), int64_t(12345)})
            EXPECT_EQ(index.Find(probe), SearchSorted(keys, probe));
    }
}

TEST(Int64KeyIndex, EmptyAndRebuiltIndexesAnswerOnlyTheirKeys)
{
    Int64KeyIndex index(kMemTempAlloc);
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.Find(0), -1);

    const std::vector<int64_t> first = {5, 9, 100};
    index.Build(first.data(), first.size());
    EXPECT_EQ(index.Find(9), 1);

    const std::vector<int64_t> second = {100, 200};
    index.Build(second.data(), second.size());
    EXPECT_EQ(index.Find(9), -1);
    EXPECT_EQ(index.Find(100), 0);
    EXPECT_EQ(index.Find(200), 1);

    index.Build(second.data(), 0);
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.Find(100), -1);

    index.Build(first.data(), first.size());
    index.Clear();
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.Find(5), -1);
}

// Tags and values start at 0 and null, follow their keys whichever way they are set, are cleared
// by a rebuild (values also by ClearValues) and are never set for a key the index does not hold.
TEST(Int64KeyIndex, KeepsATagAndAValueBesideEachKey)
{
    const std::vector<int64_t> keys = Scattered(5000, 3);
    Int64KeyIndex index(kMemTempAlloc);
    index.Build(keys.data(), keys.size());
    uint32_t tag = 99;
    void* value = &tag;
    EXPECT_EQ(index.Find(keys[10], tag, value), 10);
    EXPECT_EQ(tag, 0u);
    EXPECT_EQ(value, nullptr);

    std::vector<uint32_t> tags(keys.size());
    std::vector<int> things(keys.size());
    std::vector<void*> values(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        tags[i] = static_cast<uint32_t>(i * 3 + 1);
        values[i] = &things[i];
    }
    index.SetTagsAndValues(keys.data(), tags.data(), values.data(), keys.size());
    EXPECT_TRUE(index.SetTag(keys[7], 5));
    EXPECT_TRUE(index.SetValue(keys[8], nullptr));
    const int64_t absent = keys[0] - 1;
    EXPECT_FALSE(index.SetTag(absent, 5));
    EXPECT_FALSE(index.SetValue(absent, &tag));
    const int64_t absentKeys[] = {absent};
    const uint32_t absentTags[] = {9};
    void* const absentValues[] = {&tag};
    index.SetTagsAndValues(absentKeys, absentTags, absentValues, 1);
    EXPECT_EQ(index.Find(absent, tag, value), -1);
    EXPECT_EQ(tag, 0u);
    EXPECT_EQ(value, nullptr);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        ASSERT_EQ(index.Find(keys[i], tag, value), int64_t(i));
        ASSERT_EQ(tag, i == 7 ? 5u : tags[i]);
        ASSERT_EQ(value, i == 8 ? nullptr : values[i]);
    }

    index.ClearValues();
    EXPECT_EQ(index.Find(keys[9], tag, value), 9);
    EXPECT_EQ(tag, tags[9]);
    EXPECT_EQ(value, nullptr);
    index.SetTagsAndValues(keys.data(), tags.data(), values.data(), keys.size());
    index.Build(keys.data(), keys.size());
    EXPECT_EQ(index.Find(keys[7], tag, value), 7);
    EXPECT_EQ(tag, 0u);
    EXPECT_EQ(value, nullptr);
    index.Clear();
    EXPECT_FALSE(index.SetTag(keys[7], 1));
}
