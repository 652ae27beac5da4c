#include "Runtime/GfxDevice/TextureIdMap.h"

#include <cstdint>
#include <map>
#include <random>

#include <gtest/gtest.h>

namespace
{
void* Record(uint32_t key)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(key) * 16 + 8);
}

TEST(TextureIdMap, StartsAt32BucketsAndDoublesPastHalf)
{
    TextureIdMap map;
    EXPECT_EQ(map.GetBucketCount(), 32u);
    EXPECT_EQ(map.Find(5), nullptr);
    for (uint32_t key = 1; key <= 16; ++key)
        map.Insert(key, Record(key));
    EXPECT_EQ(map.GetBucketCount(), 32u);
    map.Insert(17, Record(17));
    EXPECT_EQ(map.GetBucketCount(), 64u);
    for (uint32_t key = 1; key <= 17; ++key)
    {
        ASSERT_NE(map.Find(key), nullptr) << key;
        EXPECT_EQ(map.Find(key)->value, Record(key));
    }
}

TEST(TextureIdMap, ShrinksByHalvesAfterErasures)
{
    TextureIdMap map;
    for (uint32_t key = 0; key < 100; ++key)
        map.Insert(key, Record(key));
    EXPECT_EQ(map.GetBucketCount(), 256u);
    for (uint32_t key = 0; key < 90; ++key)
        EXPECT_EQ(map.Erase(key), 1u);
    EXPECT_EQ(map.GetBucketCount(), 256u); // erasing moves nothing
    map.Insert(1000, Record(1000));
    EXPECT_EQ(map.GetBucketCount(), 32u);
    EXPECT_EQ(map.size(), 11u);
    EXPECT_EQ(map.GetDeletedCount(), 0u);
    for (uint32_t key = 90; key < 100; ++key)
        EXPECT_NE(map.Find(key), nullptr) << key;
}

TEST(TextureIdMap, MarkerKeysAreNeverStored)
{
    TextureIdMap map;
    EXPECT_FALSE(map.Insert(0xFFFFFFFFu, Record(1)));
    EXPECT_FALSE(map.Insert(0xFFFFFFFEu, Record(2)));
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.Find(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(map.Find(0xFFFFFFFEu), nullptr);
    EXPECT_EQ(map.Erase(0xFFFFFFFEu), 0u);
    // Identifier 0 is an ordinary key.
    EXPECT_TRUE(map.Insert(0, Record(0)));
    ASSERT_NE(map.Find(0), nullptr);
    EXPECT_EQ(map.Find(0)->value, Record(0));
}

TEST(TextureIdMap, ReinsertReusesTheDeletedBucketAndOverwriteDoesNotGrow)
{
    TextureIdMap map;
    map.Insert(7, Record(7));
    map.Insert(8, Record(8));
    EXPECT_EQ(map.Erase(7), 1u);
    EXPECT_EQ(map.GetDeletedCount(), 1u);
    EXPECT_EQ(map.GetElementCount(), 2u);
    map.Insert(7, Record(70));
    EXPECT_EQ(map.GetDeletedCount(), 0u);
    EXPECT_EQ(map.GetElementCount(), 2u);
    EXPECT_EQ(map.Find(7)->value, Record(70));

    map.Insert(8, Record(80));
    EXPECT_EQ(map.GetElementCount(), 2u);
    EXPECT_EQ(map.GetBucketCount(), 32u);
    EXPECT_EQ(map.Find(8)->value, Record(80));
    EXPECT_EQ(map.Erase(99), 0u);
}

TEST(TextureIdMap, AgreesWithAReferenceMapOverRandomInsertsAndErasures)
{
    TextureIdMap map;
    std::map<uint32_t, void*> reference;
    std::mt19937 random(1234);
    std::uniform_int_distribution<uint32_t> keys(0, 3000);
    for (int step = 0; step < 40000; ++step)
    {
        const uint32_t key = keys(random);
        // Phases that insert and phases that erase, so the table grows and shrinks.
        const bool inserting = (step / 5000) % 2 == 0 ? random() % 4 != 0 : random() % 4 == 0;
        if (inserting)
        {
            void* value = Record(key + static_cast<uint32_t>(step));
            map.Insert(key, value);
            reference[key] = value;
        }
        else
        {
            EXPECT_EQ(map.Erase(key), reference.erase(key));
        }
        if (step % 97 == 0)
        {
            const uint32_t probe = keys(random);
            auto found = reference.find(probe);
            TextureIdMap::Entry* entry = map.Find(probe);
            ASSERT_EQ(entry != nullptr, found != reference.end()) << "step " << step;
            if (entry != nullptr)
            {
                EXPECT_EQ(entry->value, found->second);
            }
        }
    }
    EXPECT_EQ(map.size(), reference.size());
    size_t visited = 0;
    map.ForEach([&](const TextureIdMap::Entry& entry) {
        ++visited;
        EXPECT_EQ(reference.at(entry.key), entry.value);
    });
    EXPECT_EQ(visited, reference.size());
}

TEST(TextureIdMap, GlobalTableLifetime)
{
    EXPECT_EQ(GetTextureIdMap(), nullptr);
    CreateTextureIdMap();
    ASSERT_NE(GetTextureIdMap(), nullptr);
    EXPECT_EQ(GetTextureIdMap()->GetBucketCount(), 32u);
    DestroyTextureIdMap();
    EXPECT_EQ(GetTextureIdMap(), nullptr);
    DestroyTextureIdMap();
}
} // namespace
