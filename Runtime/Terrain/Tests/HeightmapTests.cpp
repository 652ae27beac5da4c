#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// Heights straight from the samples, the way the interpolation is defined: the cell split along
// its (0, 0) - (1, 1) diagonal.
float DirectHeight(const Heightmap& map, float nx, float nz)
{
    const float fx = float(map.GetWidth() - 1) * nx, fz = float(map.GetHeight() - 1) * nz;
    const int x0 = int(fx), z0 = int(fz);
    const float u = fx - float(x0), v = fz - float(z0);
    auto h = [&](int x, int z) {
        x = std::max(0, std::min(x, map.GetWidth() - 1));
        z = std::max(0, std::min(z, map.GetHeight() - 1));
        return map.GetScale().y * float(map.GetRawHeight(x, z)) / 32766.0f;
    };
    const float h00 = h(x0, z0), h10 = h(x0 + 1, z0), h01 = h(x0, z0 + 1), h11 = h(x0 + 1, z0 + 1);
    return u > v ? h00 + u * (h10 - h00) + v * (h11 - h10) : h00 + v * (h01 - h00) + u * (h11 - h01);
}

void FillSurface(Heightmap& map)
{
    const int n = map.GetWidth();
    std::vector<float> values(size_t(n) * n);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            values[size_t(z) * n + x] = TestSurface(x, z);
    ASSERT_TRUE(map.SetHeights(0, 0, n, n, values.data(), values.size()));
}
} // namespace

TEST(Heightmap, ResolutionRoundsToPatchSizes)
{
    const struct
    {
        int requested, samples, levels;
    } cases[] = {{0, 33, 1},    {33, 33, 1},   {34, 33, 1},     {-5, 33, 1},     {65, 65, 2},
                 {100, 129, 3}, {513, 513, 5}, {1025, 1025, 6}, {4097, 4097, 8}, {34816, 32769, 11}};
    for (const auto& c : cases)
    {
        int levels = -1;
        EXPECT_EQ(Heightmap::RoundResolution(c.requested, &levels), c.samples) << c.requested;
        EXPECT_EQ(levels, c.levels) << c.requested;
    }
}

TEST(Heightmap, SettingTheResolutionZeroesEverythingAndAnnouncesOnce)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(65, Vector3f(64, 10, 64));
    Heightmap& map = data.GetHeightmap();
    FillSurface(map);
    scene.MakeTerrain("A", &data);
    TerrainChangeTracer::log.clear();
    map.SetResolution(100);
    EXPECT_EQ(map.GetWidth(), 129);
    EXPECT_EQ(map.GetHeight(), 129);
    EXPECT_EQ(map.GetLevels(), 3);
    EXPECT_EQ(map.GetRawHeights().size(), size_t(129 * 129));
    for (int16_t s : map.GetRawHeights())
        ASSERT_EQ(s, 0);
    EXPECT_EQ(map.GetPrecomputedError().size(), size_t(map.GetNodeCount()));
    EXPECT_EQ(map.GetNodeCount(), 64 + 16 + 4 + 1);
    for (float e : map.GetPrecomputedError())
        ASSERT_EQ(e, 0.0f);
    for (float m : map.GetMinMaxPatchHeights())
        ASSERT_EQ(m, 0.0f);
    EXPECT_EQ(TerrainChangeTracer::log, std::vector<std::string>({"A message 1"}));
}

TEST(Heightmap, SetHeightsStoresRoundedClampedSamples)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(32, 100, 32));
    Heightmap& map = data.GetHeightmap();
    const struct
    {
        float value;
        int16_t stored;
    } cases[] = {{1.0f, 32766}, {0.5f, 16383},
                 {-0.25f, 0},   {std::numeric_limits<float>::quiet_NaN(), 0},
                 {2.0f, 32766}, {std::numeric_limits<float>::infinity(), 32766},
                 {0.25f, 8192}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(map.SetHeights(3, 4, 1, 1, &c.value, 1));
        EXPECT_EQ(map.GetRawHeight(3, 4), c.stored) << c.value;
    }
    float one = 1.0f;
    map.SetHeights(5, 6, 1, 1, &one, 1);
    float read = 0;
    map.GetHeights(5, 6, 1, 1, &read);
    EXPECT_NEAR(read, 1.0f, 1e-6f); // normalised, not scaled
    EXPECT_NEAR(map.GetHeight(5, 6), 100.0f, 1e-4f);
    EXPECT_NEAR(map.GetHeight(-3, 500), map.GetHeight(0, 32), 0.0f); // indices clamp
}

TEST(Heightmap, SetHeightsLaysTheBlockXMinorAndReadsItBack)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(32, 1, 32));
    Heightmap& map = data.GetHeightmap();
    // 3 wide along X, 2 high along Z.
    const float block[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    ASSERT_TRUE(map.SetHeights(10, 20, 3, 2, block, 6));
    EXPECT_EQ(map.GetRawHeight(12, 20), int16_t(std::floor(0.3f * 32766 + 0.5f)));
    EXPECT_EQ(map.GetRawHeight(10, 21), int16_t(std::floor(0.4f * 32766 + 0.5f)));
    float out[6];
    map.GetHeights(10, 20, 3, 2, out);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i], block[i], 1.0f / 32766);
}

TEST(Heightmap, SetHeightsRefusesBlocksOutsideAndShortArrays)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(32, 1, 32));
    Heightmap& map = data.GetHeightmap();
    FillSurface(map);
    const std::vector<int16_t> before(map.GetRawHeights().begin(), map.GetRawHeights().end());
    std::vector<float> values(64, 1.0f);
    const struct
    {
        int x, z, w, h;
        size_t count;
    } cases[] = {{-1, 0, 2, 2, 4}, {0, -1, 2, 2, 4}, {32, 0, 2, 2, 4}, {0, 32, 2, 2, 4},
                 {0, 0, -2, 2, 4}, {0, 0, 4, 4, 15}, {30, 30, 4, 1, 4}};
    for (const auto& c : cases)
    {
        LogRecorder log;
        EXPECT_FALSE(map.SetHeights(c.x, c.z, c.w, c.h, values.data(), c.count));
        EXPECT_EQ(log.Count(kLogTypeError, "Heightmap::SetHeights"), 1u);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), map.GetRawHeights().begin()));
}

TEST(Heightmap, InterpolationFollowsTheCellDiagonal)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(32, 32766, 32));
    Heightmap& map = data.GetHeightmap();
    // One cell with h00 = 0, h10 = 1, h01 = 0, h11 = 1 world units (scale.y = 32766).
    const float block[4] = {0.0f, 1.0f / 32766, 0.0f, 1.0f / 32766}; // (x, z): (4,4) (5,4) (4,5) (5,5)
    ASSERT_TRUE(map.SetHeights(4, 4, 2, 2, block, 4));
    const float cell = 1.0f / 32;
    EXPECT_NEAR(map.GetInterpolatedHeight((4 + 0.75f) * cell, (4 + 0.25f) * cell), 0.75f, 1e-4f);
    EXPECT_NEAR(map.GetInterpolatedHeight((4 + 0.25f) * cell, (4 + 0.75f) * cell), 0.25f, 1e-4f);

    FillSurface(map);
    const float points[][2] = {{0.3f, 0.1f},  {0.1f, 0.3f}, {0.5f, 0.5f}, {1, 1},         {0, 0},       {-0.5f, 0.5f},
                               {0.5f, -0.5f}, {1.5f, 0.5f}, {0.5f, 1.5f}, {-0.01f, 0.2f}, {2.0f, 2.0f}, {0.77f, 0.31f}};
    for (const auto& p : points)
        EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(p[0], p[1]), DirectHeight(map, p[0], p[1])) << p[0] << ", " << p[1];
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(1, 1), map.GetHeight(32, 32));
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(-0.5f, 0.5f), map.GetHeight(0, 16));
}

TEST(Heightmap, NonFiniteCoordinatesReadTheBorders)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(32, 10, 32));
    Heightmap& map = data.GetHeightmap();
    FillSurface(map);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(nan, nan), map.GetHeight(0, 0));
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(-inf, -inf), map.GetHeight(0, 0));
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(inf, inf), map.GetHeight(32, 32));
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(1e30f, -1e30f), map.GetHeight(32, 0));
    const Vector3f n = map.GetInterpolatedNormal(nan, inf);
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
}

TEST(Heightmap, FlatPatchesHaveNoErrorAndThinBounds)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(129, Vector3f(256, 50, 256));
    Heightmap& map = data.GetHeightmap();
    for (int l = 0; l <= map.GetLevels(); ++l)
        for (int pz = 0; pz < map.GetPatchCountPerSide(l); ++pz)
            for (int px = 0; px < map.GetPatchCountPerSide(l); ++px)
            {
                EXPECT_EQ(map.GetPatchError(px, pz, l), 0.0f);
                const AABB b = map.GetPatchBounds(px, pz, l);
                EXPECT_FLOAT_EQ(b.m_Extent.y, 0.0001f);
                EXPECT_FLOAT_EQ(b.m_Extent.x, 8.0f * float(1 << l) * 2.0f);
            }
}

TEST(Heightmap, SizeSetsTheSampleScale)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(513, Vector3f(1000, 600, 1000));
    const Heightmap& map = data.GetHeightmap();
    EXPECT_FLOAT_EQ(map.GetScale().x, 1.953125f);
    EXPECT_FLOAT_EQ(map.GetScale().y, 600.0f);
    EXPECT_FLOAT_EQ(map.GetScale().z, 1.953125f);
    EXPECT_EQ(map.GetSize(), Vector3f(1000, 600, 1000));
}

TEST(Heightmap, APartialWriteRecomputesOnlyTouchedPatches)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(129, Vector3f(128, 40, 128));
    Heightmap& map = data.GetHeightmap();
    FillSurface(map);
    const std::vector<float> errorBefore(map.GetPrecomputedError().begin(), map.GetPrecomputedError().end());
    const std::vector<float> minMaxBefore(map.GetMinMaxPatchHeights().begin(), map.GetMinMaxPatchHeights().end());
    const float block[9] = {0.9f, 0.1f, 0.95f, 0.0f, 1.0f, 0.05f, 0.8f, 0.2f, 0.7f};
    ASSERT_TRUE(map.SetHeights(40, 70, 3, 3, block, 9));
    const std::vector<float> errorAfter(map.GetPrecomputedError().begin(), map.GetPrecomputedError().end());
    const std::vector<float> minMaxAfter(map.GetMinMaxPatchHeights().begin(), map.GetMinMaxPatchHeights().end());
    // A full recomputation of the same samples.
    map.RecomputeRect(0, 0, map.GetWidth(), map.GetHeight());
    int touched = 0, untouched = 0;
    for (int l = 0; l <= map.GetLevels(); ++l)
        for (int pz = 0; pz < map.GetPatchCountPerSide(l); ++pz)
            for (int px = 0; px < map.GetPatchCountPerSide(l); ++px)
            {
                const int i = map.GetPatchIndex(px, pz, l);
                const int span = 16 << l;
                const bool affected = 43 >= span * px && 17 * (1 << l) + span * px >= 40 && 73 >= span * pz &&
                                      17 * (1 << l) + span * pz >= 70;
                if (affected)
                {
                    ++touched;
                    EXPECT_EQ(errorAfter[i], map.GetPrecomputedError()[i]);
                    EXPECT_EQ(minMaxAfter[2 * i], map.GetMinMaxPatchHeights()[2 * i]);
                    EXPECT_EQ(minMaxAfter[2 * i + 1], map.GetMinMaxPatchHeights()[2 * i + 1]);
                }
                else
                {
                    ++untouched;
                    EXPECT_EQ(std::memcmp(&errorAfter[i], &errorBefore[i], sizeof(float)), 0);
                    EXPECT_EQ(std::memcmp(&minMaxAfter[2 * i], &minMaxBefore[2 * i], 2 * sizeof(float)), 0);
                }
            }
    EXPECT_GT(touched, 3);
    EXPECT_GT(untouched, 50);
    // The surface is not flat: the coarse patches over the write have an error.
    EXPECT_GT(map.GetPatchError(0, 0, map.GetLevels()), 0.0f);
}
