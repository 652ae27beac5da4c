#include "Runtime/Physics/Collider.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Four query boxes far from everything, with one lane set to the given box.
Collider::QueryBoxes QueriesWithLane(int lane, Collider::Box box)
{
    Collider::QueryBoxes queries;
    for (int i = 0; i < 4; ++i)
    {
        queries.centerX[i] = 1000.0f + 100.0f * i;
        queries.centerY[i] = -1000.0f;
        queries.centerZ[i] = 1000.0f;
        queries.extentX[i] = queries.extentY[i] = queries.extentZ[i] = 1.0f;
    }
    queries.centerX[lane] = box.center[0];
    queries.centerY[lane] = box.center[1];
    queries.centerZ[lane] = box.center[2];
    queries.extentX[lane] = box.extent[0];
    queries.extentY[lane] = box.extent[1];
    queries.extentZ[lane] = box.extent[2];
    return queries;
}

TEST(Collider, IntersectsBounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* title;
        int lane;
        Collider::Box query;
        std::vector<Collider::Box> listed;
        bool expected;
    };
    const Case cases[] = {
        {"boxes sharing exactly one face", 0, {{0, 0, 0}, {1, 1, 1}}, {{{2, 0, 0}, {1, 1, 1}}}, true},
        {"only the fourth query box overlaps",
         3,
         {{0, 0, 0}, {1, 1, 1}},
         {{{0.5f, 0.5f, 0.5f}, {0.1f, 0.1f, 0.1f}}},
         true},
        {"a gap on one axis only", 1, {{0, 0, 0}, {1, 1, 1}}, {{{0, 0, 2.001f}, {1, 1, 1}}}, false},
        {"the last listed box overlaps",
         2,
         {{0, 0, 0}, {1, 1, 1}},
         {{{9, 9, 9}, {1, 1, 1}}, {{-9, 0, 0}, {1, 1, 1}}, {{0, -1.5f, 0}, {1, 1, 1}}},
         true},
        {"a box inside a large query box", 0, {{0, 0, 0}, {50, 50, 50}}, {{{3, -4, 5}, {0, 0, 0}}}, true},
        {"a NaN box overlaps nothing", 0, {{0, 0, 0}, {1, 1, 1}}, {{{nan, 0, 0}, {1, 1, 1}}}, false},
        {"an empty list", 0, {{0, 0, 0}, {1, 1, 1}}, {}, false},
    };
    for (const Case& c : cases)
    {
        const Collider::QueryBoxes queries = QueriesWithLane(c.lane, c.query);
        EXPECT_EQ(Collider::IntersectsBounds(queries, c.listed.data(), static_cast<int32_t>(c.listed.size())),
                  c.expected)
            << c.title;
    }
}

TEST(Collider, ACountOfZeroOrLessReadsNoBox)
{
    const Collider::Box overlapping[1] = {{{0, 0, 0}, {1, 1, 1}}};
    const Collider::QueryBoxes queries = QueriesWithLane(0, overlapping[0]);
    EXPECT_TRUE(Collider::IntersectsBounds(queries, overlapping, 1));
    EXPECT_FALSE(Collider::IntersectsBounds(queries, overlapping, 0));
    EXPECT_FALSE(Collider::IntersectsBounds(queries, overlapping, -3));
    EXPECT_FALSE(Collider::IntersectsBounds(queries, nullptr, 5));
}
} // namespace
