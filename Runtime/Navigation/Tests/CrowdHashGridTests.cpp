#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Navigation/CrowdHashGrid.h"

namespace
{
struct Box
{
    float minX, minZ, maxX, maxZ;
};

// Cells a box covers, as the grid computes them.
void Cells(const Box& b, float inv, int& x0, int& y0, int& x1, int& y1)
{
    x0 = int(std::floor(b.minX * inv));
    y0 = int(std::floor(b.minZ * inv));
    x1 = int(std::floor(b.maxX * inv));
    y1 = int(std::floor(b.maxZ * inv));
}

std::vector<uint16_t> Query(const CrowdHashGrid& grid, const Box& q, int maxIds = 65535)
{
    std::vector<uint16_t> ids(size_t(std::min(maxIds, 2000)));
    ids.resize(size_t(grid.QueryItems(q.minX, q.minZ, q.maxX, q.maxZ, ids.data(), int(ids.size()))));
    return ids;
}
} // namespace

// Queries against a brute-force scan of 1,000 random boxes: each object comes back once when any
// cell it was filed in lies in the query's range. Ids added in rising order (the crowd's way),
// in any order, and into a pool that runs out part-way through an object.
TEST(CrowdHashGrid, QueriesEqualBruteForceScanOfRandomItems)
{
    struct Case
    {
        const char* name;
        bool shuffled;
        int capacity;
    };
    const Case cases[] = {
        {"rising ids", false, 8000}, {"ids in any order", true, 8000}, {"pool runs out", false, 1501}};
    const float inv = 1.0f / 2.5f;
    for (const Case& c : cases)
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-60.0f, 60.0f), size(0.1f, 4.0f);
        std::vector<Box> boxes;
        for (int i = 0; i < 1000; ++i)
        {
            const float x = pos(rng), z = pos(rng);
            boxes.push_back({x, z, x + size(rng), z + size(rng)});
        }
        std::vector<uint16_t> order(boxes.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = uint16_t(i);
        if (c.shuffled)
            std::shuffle(order.begin(), order.end(), rng);

        CrowdHashGrid grid;
        ASSERT_TRUE(grid.Init(c.capacity));
        grid.SetInverseCellSize(inv, inv);
        grid.Clear();
        // The cells each object was filed in, row by row until the pool is full.
        struct Filed
        {
            uint16_t id;
            int x, y;
        };
        std::vector<Filed> filed;
        bool cut = false; // an object only partly filed
        for (uint16_t id : order)
        {
            const Box& b = boxes[id];
            grid.AddItem(id, b.minX, b.minZ, b.maxX, b.maxZ);
            int x0, y0, x1, y1;
            Cells(b, inv, x0, y0, x1, y1);
            const size_t before = filed.size();
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1 && int(filed.size()) < c.capacity; ++x)
                    filed.push_back({id, x, y});
            const size_t n = filed.size() - before;
            cut = cut || (n > 1 && n < size_t((x1 - x0 + 1) * (y1 - y0 + 1)));
        }
        ASSERT_EQ(grid.GetItemCount(), int(filed.size())) << c.name;
        EXPECT_EQ(cut, c.capacity < 8000) << c.name;

        for (int q = 0; q < 200; ++q)
        {
            const float x = pos(rng), z = pos(rng), r = size(rng) * 2.0f;
            const Box query = {x - r, z - r, x + r, z + r};
            std::vector<uint16_t> got = Query(grid, query);
            int qx0, qy0, qx1, qy1;
            Cells(query, inv, qx0, qy0, qx1, qy1);
            std::vector<uint16_t> expected;
            for (const Filed& f : filed)
                if (f.x >= qx0 && f.x <= qx1 && f.y >= qy0 && f.y <= qy1)
                    expected.push_back(f.id);
            std::sort(expected.begin(), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, expected) << c.name << ", query " << q;
        }
    }
}

TEST(CrowdHashGrid, EdgeCases)
{
    CrowdHashGrid grid;
    ASSERT_TRUE(grid.Init(16));
    EXPECT_EQ(grid.GetBucketCount(), 16);
    EXPECT_EQ(grid.GetInverseCellSizeX(), 1.0f);
    EXPECT_EQ(grid.GetInverseCellSizeZ(), 1.0f);

    // An object over many cells comes back once.
    grid.AddItem(3, 0.0f, 0.0f, 2.5f, 2.5f); // 9 cells
    std::vector<uint16_t> ids = Query(grid, {0.0f, 0.0f, 3.0f, 3.0f});
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(grid.GetItemCount(), 9);

    // A full pool silently drops the rest.
    grid.AddItem(4, 10.0f, 10.0f, 13.5f, 13.5f); // 16 cells, 7 fit
    EXPECT_EQ(grid.GetItemCount(), 16);
    grid.AddItem(5, 20.0f, 20.0f, 20.5f, 20.5f);
    EXPECT_EQ(grid.GetItemCount(), 16);
    EXPECT_TRUE(Query(grid, {20.0f, 20.0f, 20.5f, 20.5f}).empty());

    // Outside the used bounds nothing is found.
    EXPECT_TRUE(Query(grid, {-50.0f, -50.0f, -40.0f, -40.0f}).empty());
    EXPECT_TRUE(Query(grid, {100.0f, 0.0f, 120.0f, 1.0f}).empty());

    grid.Clear();
    EXPECT_EQ(grid.GetItemCount(), 0);
    EXPECT_TRUE(Query(grid, {0.0f, 0.0f, 3.0f, 3.0f}).empty());
}

TEST(CrowdHashGrid, FullResultKeepsItemsNearestTheCentre)
{
    CrowdHashGrid grid;
    ASSERT_TRUE(grid.Init(256));
    // One item per cell on a 9 × 9 block; id = distance ring from the centre cell (4, 4).
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            grid.AddItem(uint16_t(y * 9 + x), x + 0.5f, y + 0.5f, x + 0.5f, y + 0.5f);
    uint16_t ids[9];
    ASSERT_EQ(grid.QueryItems(0.0f, 0.0f, 8.9f, 8.9f, ids, 9), 9);
    for (uint16_t id : ids)
    {
        const int x = id % 9, y = id / 9;
        EXPECT_LE(std::max(std::abs(x - 4), std::abs(y - 4)), 1) << id;
    }
}

TEST(CrowdHashGrid, NonFiniteBoxesStayInsideTheCellRange)
{
    CrowdHashGrid grid;
    ASSERT_TRUE(grid.Init(64));
    const float nan = std::nanf("");
    grid.AddItem(1, nan, nan, nan, nan);
    grid.AddItem(2, -1e30f, 0.0f, -1e30f, 0.0f);
    uint16_t ids[8];
    EXPECT_GE(grid.QueryItems(nan, nan, nan, nan, ids, 8), 0);
    EXPECT_LE(grid.GetItemCount(), 64);
}

// A query over more cells than there are items looks at the items instead of the cells: the same
// answer, nearest first, and bounded time even for a box over the whole cell range.
TEST(CrowdHashGrid, HugeQueriesAnswerFromTheItems)
{
    CrowdHashGrid grid;
    ASSERT_TRUE(grid.Init(64));
    grid.AddItem(1, -30000.0f, -30000.0f, -30000.0f, -30000.0f);
    grid.AddItem(2, 30000.0f, 30000.0f, 30000.0f, 30000.0f);
    grid.AddItem(3, 1.5f, 1.5f, 1.5f, 1.5f);
    grid.AddItem(4, 0.5f, 0.5f, 2.5f, 2.5f);
    uint16_t ids[4];
    ASSERT_EQ(grid.QueryItems(-1e9f, -1e9f, 1e9f, 1e9f, ids, 4), 4);
    std::vector<uint16_t> all(ids, ids + 4);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<uint16_t>{1, 2, 3, 4}));
    // Cut to two: the two near the centre cell (0, 0) of the whole range.
    ASSERT_EQ(grid.QueryItems(-1e9f, -1e9f, 1e9f, 1e9f, ids, 2), 2);
    std::vector<uint16_t> near(ids, ids + 2);
    std::sort(near.begin(), near.end());
    EXPECT_EQ(near, (std::vector<uint16_t>{3, 4}));
}
