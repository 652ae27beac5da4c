#include "Runtime/Core/Geometry/TriStripper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace
{
typedef std::array<uint32_t, 3> Triangle;

// The rotation of t that starts with its smallest index: same triangle, same winding.
Triangle Canonical(Triangle t)
{
    while (t[0] > t[1] || t[0] > t[2])
        t = {t[1], t[2], t[0]};
    return t;
}

std::vector<Triangle> Destripified(const dynamic_array<uint32_t>& strip)
{
    std::vector<uint16_t> strip16(strip.begin(), strip.end());
    dynamic_array<uint32_t> list;
    DestripifyToArray(strip16.data(), static_cast<int>(strip16.size()), list);
    std::vector<Triangle> triangles;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        triangles.push_back({list[i], list[i + 1], list[i + 2]});
    return triangles;
}

// Every input triangle comes back exactly once, in its own winding, and nothing else.
void ExpectSameTriangles(const std::vector<uint32_t>& indices, const std::vector<Triangle>& triangles)
{
    std::map<Triangle, int> expected;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        ++expected[Canonical({indices[i], indices[i + 1], indices[i + 2]})];
    std::map<Triangle, int> actual;
    for (const Triangle& t : triangles)
        ++actual[Canonical(t)];
    EXPECT_EQ(expected, actual);
}

std::vector<uint32_t> Grid(int quads)
{
    std::vector<uint32_t> indices;
    const int row = quads + 1;
    for (int y = 0; y < quads; ++y)
    {
        for (int x = 0; x < quads; ++x)
        {
            const uint32_t v00 = y * row + x, v10 = v00 + 1, v01 = v00 + row, v11 = v01 + 1;
            indices.insert(indices.end(), {v00, v10, v11, v00, v11, v01});
        }
    }
    return indices;
}
} // namespace

TEST(TriStripper, TwoTrianglesMakeOneStrip)
{
    const uint32_t indices[] = {0, 1, 2, 2, 1, 3};
    dynamic_array<uint32_t> strip;
    ASSERT_TRUE(Stripify(indices, 6, strip));
    EXPECT_EQ((dynamic_array<uint32_t>{3, 2, 1, 0}), strip);
    EXPECT_EQ(strip.size(), strip.capacity());
    const std::vector<Triangle> triangles = Destripified(strip);
    ASSERT_EQ(2u, triangles.size());
    EXPECT_EQ((Triangle{3, 2, 1}), triangles[0]);
    EXPECT_EQ((Triangle{1, 2, 0}), triangles[1]);
}

TEST(TriStripper, GridRoundTripsEveryTriangleOnce)
{
    const std::vector<uint32_t> indices = Grid(16);
    dynamic_array<uint32_t> strip;
    ASSERT_TRUE(Stripify(indices.data(), static_cast<int>(indices.size()), strip));
    const std::vector<Triangle> triangles = Destripified(strip);
    EXPECT_EQ(512u, triangles.size());
    ExpectSameTriangles(indices, triangles);
}

TEST(TriStripper, ScatteredMeshesRoundTrip)
{
    // Separate pieces, a lone triangle, a strip of mixed orientation and a closed fan: many
    // strips with both join parities.
    std::vector<uint32_t> indices = {100, 101, 102};
    for (uint32_t i = 0; i < 9; ++i)
        indices.insert(indices.end(), {200 + i, 201 + i, 202 + i});
    for (uint32_t i = 0; i < 6; ++i)
        indices.insert(indices.end(), {300, 301 + i, 301 + (i + 1) % 6});
    std::vector<uint32_t> grid = Grid(3);
    for (uint32_t& v : grid)
        v += 400;
    indices.insert(indices.end(), grid.begin(), grid.end());

    // Fix the windings of the zig-zag so that neighbours agree: odd ones swap their first two.
    for (uint32_t i = 1; i < 9; i += 2)
        std::swap(indices[3 + i * 3], indices[3 + i * 3 + 1]);

    dynamic_array<uint32_t> strip;
    ASSERT_TRUE(Stripify(indices.data(), static_cast<int>(indices.size()), strip));
    ExpectSameTriangles(indices, Destripified(strip));
}

TEST(TriStripper, RefusesWhatItCannotStrip)
{
    // Three triangles on the edge 0-1.
    const uint32_t fan[] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    dynamic_array<uint32_t> strip;
    strip.push_back(7);
    EXPECT_FALSE(Stripify(fan, 9, strip));
    EXPECT_TRUE(strip.empty());

    const uint32_t few[] = {0, 1};
    EXPECT_FALSE(Stripify(few, 0, strip));
    EXPECT_TRUE(Stripify(few, 1, strip));
    EXPECT_TRUE(strip.empty());
    EXPECT_TRUE(Stripify(few, 2, strip));
    EXPECT_TRUE(strip.empty());

    // Degenerate triangles put one edge on a triangle twice: refused, never a crash.
    const uint32_t degenerate[] = {0, 0, 1, 0, 1, 2, 2, 2, 2};
    EXPECT_FALSE(Stripify(degenerate, 9, strip));
    EXPECT_TRUE(strip.empty());
    const uint32_t pinched[] = {0, 0, 1, 5, 6, 7};
    if (Stripify(pinched, 6, strip))
    {
        EXPECT_FALSE(strip.empty());
    }
}

TEST(TriStripper, CountAndDestripify)
{
    const uint16_t strip[] = {0, 1, 2, 2, 3, 4};
    EXPECT_EQ(2, CountTrianglesInStrip(strip, 6));
    uint16_t out16[6];
    Destripify(strip, 6, out16);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 2, 4}), std::vector<uint16_t>(out16, out16 + 6));
    uint32_t out32[6];
    Destripify(strip, 6, out32);
    EXPECT_EQ(3u, out32[3]);

    dynamic_array<uint16_t> appended;
    appended.push_back(9);
    DestripifyToArray(strip, 6, appended);
    EXPECT_EQ((dynamic_array<uint16_t>{9, 0, 1, 2, 3, 2, 4}), appended);

    EXPECT_EQ(0, CountTrianglesInStrip(strip, 2));
    DestripifyToArray(strip, 2, appended);
    EXPECT_EQ(7u, appended.size());
}

TEST(TriStripper, BlockListKeepsOrderAcrossBlocks)
{
    BlockList list;
    dynamic_array<uint32_t> collected;
    list.Collect(collected);
    EXPECT_TRUE(collected.empty());
    for (uint32_t i = 0; i < 10000; ++i)
        list.Append(i * 7);
    list.Collect(collected);
    ASSERT_EQ(10000u, collected.size());
    for (uint32_t i = 0; i < 10000; ++i)
        ASSERT_EQ(i * 7, collected[i]);
}
