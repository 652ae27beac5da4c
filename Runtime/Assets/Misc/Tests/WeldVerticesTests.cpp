#include "Runtime/Assets/Misc/WeldVertices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
dynamic_array<Vector3f> Positions(std::initializer_list<Vector3f> values)
{
    dynamic_array<Vector3f> out;
    for (const Vector3f& v : values)
        out.push_back(v);
    return out;
}

TEST(WeldVertices, MergesDuplicatesKeepingFirstOccurrenceOrder)
{
    const Vector3f a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
    dynamic_array<Vector3f> positions = Positions({a, b, a, c});
    dynamic_array<uint16_t> indices;
    for (uint16_t i : {0, 1, 2, 2, 1, 3})
        indices.push_back(i);
    dynamic_array<uint16_t> remap;
    EXPECT_TRUE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[2], c);
    EXPECT_EQ(std::vector<uint16_t>(remap.begin(), remap.end()), (std::vector<uint16_t>{0, 1, 0, 2}));
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t>{0, 1, 0, 0, 1, 2}));
}

TEST(WeldVertices, EqualityIsFloatEquality)
{
    struct Case
    {
        const char* name;
        Vector3f first, second;
        bool merged;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"zero and negative zero", Vector3f(0, 0, 0), Vector3f(-0.0f, 0, 0), true},
        {"same NaN", Vector3f(nan, 0, 0), Vector3f(nan, 0, 0), false},
        {"one bit apart", Vector3f(1, 0, 0), Vector3f(std::nextafter(1.0f, 2.0f), 0, 0), false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> positions = Positions({c.first, c.second});
        dynamic_array<uint16_t> indices, remap;
        indices.push_back(1);
        EXPECT_EQ(WeldVertices(positions, indices, remap), c.merged) << c.name;
        EXPECT_EQ(positions.size(), c.merged ? 1u : 2u) << c.name;
        EXPECT_EQ(indices[0], c.merged ? 0 : 1) << c.name;
    }
}

TEST(WeldVertices, NothingToMergeLeavesIndicesAlone)
{
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> indices, remap;
    indices.push_back(5);
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(indices[0], 5);
    EXPECT_TRUE(remap.empty());
}

TEST(WeldVertices, AttributesMergeWithinTolerance)
{
    struct Case
    {
        const char* name;
        float delta;
        uint32_t word;
        bool merged;
    };
    const Case cases[] = {
        {"float within 1e-6", 0.0000005f, 0, true},
        {"float beyond 1e-6", 0.000002f, 0, false},
        {"raw word one bit apart", 0, 1, false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> positions = Positions({Vector3f(1, 1, 1), Vector3f(1, 1, 1)});
        dynamic_array<WeldAttributes> attributes;
        attributes.push_back(WeldAttributes{{0.5f, 0, 0, 0}, {0, 0, 0, 0}});
        attributes.push_back(WeldAttributes{{0.5f + c.delta, 0, 0, 0}, {c.word, 0, 0, 0}});
        dynamic_array<uint16_t> indices, remap;
        EXPECT_EQ(WeldVertices(positions, attributes, indices, remap), c.merged) << c.name;
        EXPECT_EQ(attributes.size(), c.merged ? 1u : 2u) << c.name;
    }
}
} // namespace
