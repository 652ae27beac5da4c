#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/ParticleModules/CollisionCache.h"

namespace
{
TEST(CollisionCache, CellsAreFourTimesAsTallAsWide)
{
    struct Case
    {
        const char* name;
        Vector3f a, b;
        bool same;
    };
    const Case cases[] = {
        {"same cell", {0.1f, 0.1f, 0.1f}, {0.9f, 0.2f, 0.8f}, true},
        {"3.9 up is still the cell", {0.1f, 0.1f, 0.1f}, {0.1f, 3.9f, 0.1f}, true},
        {"4.1 up is the next", {0.1f, 0.1f, 0.1f}, {0.1f, 4.1f, 0.1f}, false},
        {"one along x", {0.1f, 0.1f, 0.1f}, {1.1f, 0.1f, 0.1f}, false},
        {"one along z", {0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 1.1f}, false},
        {"below zero floors", {-0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, false},
    };
    const Vector3f direction(1, 0, 0);
    for (const Case& c : cases)
        EXPECT_EQ(CollisionCache::MakeKey(c.a, direction, 1.0f) == CollisionCache::MakeKey(c.b, direction, 1.0f),
                  c.same)
            << c.name;
}

TEST(CollisionCache, KeyIsTheHashedCellAndTheDirectionCode)
{
    // Cell (2, -1, 0) at voxel 0.5: the 12 bytes of the three words, little-endian.
    const int32_t cell[3] = {2, -1, 0};
    unsigned char bytes[12];
    for (int c = 0; c < 3; ++c)
        for (int b = 0; b < 4; ++b)
            bytes[c * 4 + b] = static_cast<unsigned char>(static_cast<uint32_t>(cell[c]) >> (8 * b));
    const uint64_t hash = MurmurHash64A(bytes, 12, 0xDEADBEEF186726FEull);
    const Vector3f position(1.2f, -0.3f, 0.4f);
    struct Case
    {
        Vector3f direction;
        uint32_t code;
    };
    const Case cases[] = {
        {{2, 1, -1}, 0}, {{-2, 1, 1}, 1}, {{0.5f, 3, 1}, 2}, {{0, -3, 1}, 3},
        {{1, 1, 4}, 4},  {{1, 1, -4}, 5}, {{0, 0, 0}, 1},    {{1, 1, 0}, 0}, // ties go to x
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CollisionCache::DirectionCode(c.direction), c.code);
        EXPECT_EQ(CollisionCache::MakeKey(position, c.direction, 0.5f), hash ^ c.code);
    }
}

TEST(CollisionCache, StoreFindAndReplace)
{
    CollisionCache cache;
    CollisionCacheEntry entry;
    EXPECT_FALSE(cache.Find(Vector3f(0, 0, 0), Vector3f(0, -1, 0), entry, 1.0f));

    cache.Store(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, -1, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0), 5, 6, 1.0f);
    // Moving mostly down in the same cell finds it; moving up does not.
    ASSERT_TRUE(cache.Find(Vector3f(0.5f, 2.0f, 0.5f), Vector3f(0.1f, -2, 0), entry, 1.0f));
    EXPECT_EQ(entry.colliderID, 5);
    EXPECT_EQ(entry.receiverID, 6);
    EXPECT_FALSE(cache.Find(Vector3f(0.5f, 2.0f, 0.5f), Vector3f(0.1f, 2, 0), entry, 1.0f));

    // A later hit in the same cell and direction replaces the entry.
    cache.Store(Vector3f(0.7f, 0.3f, 0.2f), Vector3f(0, -5, 0), Vector3f(0, 0, 1), Vector3f(1, 2, 3), 7, 8, 1.0f);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    ASSERT_TRUE(cache.Find(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, -1, 0), entry, 1.0f));
    EXPECT_EQ(entry.colliderID, 7);
    EXPECT_EQ(entry.contactCentre.z, 3.0f);
    EXPECT_EQ(entry.normal.z, 1.0f);
}

TEST(CollisionCache, GrowsAndKeepsEveryEntry)
{
    CollisionCache cache;
    for (int i = 0; i < 1000; ++i)
        cache.Store(Vector3f(static_cast<float>(i), 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0), i,
                    i + 1, 1.0f);
    EXPECT_EQ(cache.GetEntryCount(), 1000u);
    for (int i = 0; i < 1000; ++i)
    {
        CollisionCacheEntry entry;
        ASSERT_TRUE(cache.Find(Vector3f(static_cast<float>(i) + 0.5f, 0, 0), Vector3f(1, 0, 0), entry, 1.0f)) << i;
        EXPECT_EQ(entry.colliderID, i);
    }
    // Far-away and non-number positions land in the edge cells instead of failing.
    cache.Store(Vector3f(1e30f, NAN, -1e30f), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0), 9, 9, 1.0f);
    CollisionCacheEntry entry;
    EXPECT_TRUE(cache.Find(Vector3f(1e30f, NAN, -1e30f), Vector3f(1, 0, 0), entry, 1.0f));
}
} // namespace
