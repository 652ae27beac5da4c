#include "Runtime/GfxDevice/GeometryJobLayout.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
TEST(GeometryJobLayout, StripsJoinWithDegenerateTriangles)
{
    const uint16_t first[] = {0, 1, 2, 3};
    const uint16_t second[] = {10, 11, 12}; // its vertices start at 10 in the mesh
    std::vector<uint16_t> out(16, 0xFFFF);
    uint32_t written = AppendBatchIndices(out.data(), first, 4, 0, 0, true);
    written += AppendBatchIndices(out.data() + written, second, 3, 10, 4, true);
    EXPECT_EQ(written, 10u);
    out.resize(written);
    EXPECT_EQ(out, (std::vector<uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 6}));
}

TEST(GeometryJobLayout, TriangleListsAreRebasedOnly)
{
    const uint16_t mesh[] = {5, 6, 7};
    uint16_t out[3];
    EXPECT_EQ(AppendBatchIndices(out, mesh, 3, 5, 100, false), 3u);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[2], 102);
    EXPECT_EQ(AppendBatchIndices(out, nullptr, 3, 0, 0, false), 0u);
}

TEST(GeometryJobLayout, PrimitiveCounts)
{
    struct Case
    {
        int32_t topology;
        int32_t indices;
        int32_t primitives;
    };
    const Case cases[] = {
        {kPrimitiveTriangles, 12, 4},
        {kPrimitiveTriangleStrip, 10, 8},
        {kPrimitiveQuads, 12, 6},
        {kPrimitiveLines, 7, 3},
        {kPrimitiveLineStrip, 5, 4},
        {kPrimitivePoints, 9, 9},
        {99, 30, 0},
        {kPrimitiveTriangleStrip, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrimitiveCountForIndices(c.topology, c.indices), c.primitives) << c.topology;
}

TEST(GeometryJobLayout, JobsShareAChunkAtTheCommonStride)
{
    const DynamicVBOGeometryJobData jobs[] = {
        {nullptr, nullptr, 2, 6, 12},
        {nullptr, nullptr, 2, 3, 16},
        {nullptr, nullptr, 2, 0, 12},
    };
    uint32_t offsets[3], firstIndices[3], stride, vertices, indices;
    LayoutDynamicVBOGeometryJobs(jobs, 3, offsets, firstIndices, stride, vertices, indices);
    EXPECT_EQ(stride, 48u);
    EXPECT_EQ(offsets[0], 0u);
    EXPECT_EQ(offsets[1], 32u);
    EXPECT_EQ(offsets[2], 72u);
    EXPECT_EQ(vertices, 2u); // ceil(96 / 48)
    EXPECT_EQ(indices, 9u);
    EXPECT_EQ(firstIndices[1], 6u);
    EXPECT_EQ(firstIndices[2], 9u);

    const DynamicVBOGeometryJobData empty[] = {{nullptr, nullptr, 0, 0, 0}};
    LayoutDynamicVBOGeometryJobs(empty, 1, nullptr, nullptr, stride, vertices, indices);
    EXPECT_EQ(stride, 0u);
    EXPECT_EQ(vertices, 0u);
}
} // namespace
