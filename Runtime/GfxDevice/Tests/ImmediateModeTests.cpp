// Immediate mode over the recording device: chunking of long primitives and the seams of strips,
// attribute calls, the built-in shapes.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingDynamicDevice.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
class ImmediateModeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps().ResetToDefaults();
        GetGraphicsCaps().hasNativeQuads = false;
    }
    void TearDown() override { GetGraphicsCaps().ResetToDefaults(); }

    // The 22 floats of vertex i of a draw (vertices of its first range).
    std::vector<float> VertexOf(const RecordingDynamicDevice::Draw& draw, uint32_t i)
    {
        std::vector<float> v(ImmediateMode::kVertexFloats);
        const uint32_t first = draw.ranges[0].firstVertex;
        std::memcpy(v.data(), draw.vertexBytes.data() + size_t(first + i) * ImmediateMode::kVertexBytes,
                    ImmediateMode::kVertexBytes);
        return v;
    }

    // Vertex i counted from the start of the chunk's vertices (indexed draws).
    std::vector<float> VertexOfBase(const RecordingDynamicDevice::Draw& draw, uint32_t i)
    {
        std::vector<float> v(ImmediateMode::kVertexFloats);
        std::memcpy(v.data(), draw.vertexBytes.data() + size_t(i) * ImmediateMode::kVertexBytes,
                    ImmediateMode::kVertexBytes);
        return v;
    }

    void Emit(int32_t topology, uint32_t count)
    {
        device.ImmediateBegin(topology, nullptr);
        for (uint32_t i = 0; i < count; ++i)
            device.ImmediateVertex(float(i), 0.0f, 0.0f);
        device.ImmediateEnd();
    }

    RecordingDynamicDevice device{2, 0x100000, 0x10000};
};
} // namespace

TEST_F(ImmediateModeTest, LongPrimitivesAreDrawnInChunksAndStripsContinueAcrossTheSeam)
{
    struct Case
    {
        const char* name;
        int32_t topology;
        std::vector<uint32_t> chunkVertices;
        // Vertex numbers that open the second chunk.
        std::vector<float> secondStartsWith;
    };
    const Case cases[] = {
        // 1,000 triangles: 256 + 256 + 256 + 232.
        {"triangles", kPrimitiveTriangles, {768, 768, 768, 696}, {768}},
        {"triangle strip", kPrimitiveTriangleStrip, {768, 234}, {766, 767, 768}},
        {"line strip", kPrimitiveLineStrip, {768, 233}, {767, 768}},
        {"points", kPrimitivePoints, {768, 232}, {768}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.draws.clear();
        Emit(c.topology, c.topology == kPrimitiveTriangles ? 3000 : 1000);
        ASSERT_EQ(c.chunkVertices.size(), device.draws.size());
        for (size_t i = 0; i < c.chunkVertices.size(); ++i)
        {
            EXPECT_EQ(c.chunkVertices[i], device.draws[i].ranges[0].vertexCount);
            EXPECT_EQ(c.topology, device.draws[i].ranges[0].topology);
        }
        for (size_t i = 0; i < c.secondStartsWith.size(); ++i)
            EXPECT_EQ(c.secondStartsWith[i], VertexOf(device.draws[1], uint32_t(i))[0]);
        EXPECT_FALSE(device.immediate.IsOpen());
    }
}

TEST_F(ImmediateModeTest, AttributesFollowTheCurrentVertexAndBadCallsChangeNothing)
{
    device.ImmediateVertex(9, 9, 9); // outside begin/end: ignored
    device.ImmediateColor(0.5f, 0.25f, 0.0f, 1.0f);
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    // Begin resets the current vertex: colour white again.
    device.ImmediateNormal(0, 1, 0);
    device.ImmediateTexCoord(1, 7, 8, 9);
    device.ImmediateTexCoord(4, 5, 5, 5); // no fifth unit
    device.ImmediateTexCoord(-1, 5, 5, 5);
    device.ImmediateVertex(1, 2, 3);
    device.ImmediateBegin(kPrimitiveLines, nullptr); // ignored: a primitive is open
    device.ImmediateTexCoordAll(1, 1, 1);
    device.ImmediateVertex(4, 5, 6);
    device.ImmediateVertex(7, 8, 9);
    device.ImmediateEnd();
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(kPrimitiveTriangles, device.draws[0].ranges[0].topology);
    const std::vector<float> first = VertexOf(device.draws[0], 0);
    const std::vector<float> expected = {1, 2, 3, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 7, 8, 9, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, first);
    const std::vector<float> second = VertexOf(device.draws[0], 1);
    for (int i = 10; i < 22; ++i)
        EXPECT_EQ(1.0f, second[size_t(i)]);
    // The draw's layout: all seven channels at the vertex's offsets.
    const VertexChannelsInfo& channels = *device.draws[0].channels;
    EXPECT_EQ(24, channels.channels[2].offset);
    EXPECT_EQ(4, channels.channels[2].dimension);
    EXPECT_EQ(76, channels.channels[6].offset);
    EXPECT_EQ(0, channels.channels[7].dimension);
}

TEST_F(ImmediateModeTest, AnEndBeforeAWholePrimitiveDrawsNothingButCloses)
{
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateVertex(1, 0, 0);
    device.ImmediateEnd();
    EXPECT_TRUE(device.draws.empty());
    EXPECT_FALSE(device.immediate.IsOpen());
    // A channel set given by the caller limits the draw's layout.
    VertexChannelsInfo positionAndColour = {};
    positionAndColour.channels[0].dimension = 3;
    positionAndColour.channels[2].dimension = 4;
    device.ImmediateBegin(kPrimitivePoints, &positionAndColour);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(0, device.draws[0].channels->channels[1].dimension);
    EXPECT_EQ(4, device.draws[0].channels->channels[2].dimension);
}

TEST_F(ImmediateModeTest, TheBoxIsSixOutwardQuadsAndTheDodecahedronTwelveOutwardPentagons)
{
    struct Case
    {
        int32_t shape;
        uint32_t indices; // triangles drawn x 3
        float minRadius, maxRadius;
    };
    // The box's corners lie at sqrt(3) x size; the dodecahedron's at its circumradius.
    const Case cases[] = {{0, 36, 1.7320f, 1.7321f}, {1, 108, 1.2555f, 1.2613f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape);
        device.draws.clear();
        device.ImmediateShape(10, 20, 30, 1.0f, c.shape);
        ASSERT_EQ(1u, device.draws.size());
        const RecordingDynamicDevice::Draw& draw = device.draws[0];
        std::vector<std::vector<float>> corners;
        if (c.shape == 0)
        {
            // Quads arrive as triangles over an index list.
            const DrawBuffersRange& range = draw.ranges[0];
            ASSERT_EQ(c.indices, range.indexCount);
            const auto* indices = reinterpret_cast<const uint16_t*>(draw.indexBytes.data() + range.firstIndexByte);
            for (uint32_t i = 0; i < range.indexCount; ++i)
                corners.push_back(VertexOfBase(draw, range.baseVertex + indices[i]));
        }
        else
        {
            ASSERT_EQ(c.indices, draw.ranges[0].vertexCount);
            for (uint32_t i = 0; i < c.indices; ++i)
                corners.push_back(VertexOf(draw, i));
        }
        for (size_t t = 0; t < corners.size(); t += 3)
        {
            float centroid[3], e1[3], e2[3];
            for (int k = 0; k < 3; ++k)
            {
                const float origin[3] = {10, 20, 30};
                centroid[k] =
                    (corners[t][size_t(k)] + corners[t + 1][size_t(k)] + corners[t + 2][size_t(k)]) / 3 - origin[k];
                e1[k] = corners[t + 1][size_t(k)] - corners[t][size_t(k)];
                e2[k] = corners[t + 2][size_t(k)] - corners[t][size_t(k)];
            }
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
            EXPECT_GT(n[0] * centroid[0] + n[1] * centroid[1] + n[2] * centroid[2], 0.0f) << "triangle " << t / 3;
            for (size_t k = t; k < t + 3; ++k)
            {
                const float dx = corners[k][0] - 10, dy = corners[k][1] - 20, dz = corners[k][2] - 30;
                const float radius = std::sqrt(dx * dx + dy * dy + dz * dz);
                EXPECT_GE(radius, c.minRadius);
                EXPECT_LE(radius, c.maxRadius);
                EXPECT_EQ(0.0f, corners[k][3]); // the normal (0, 0, 0)
            }
        }
    }
    LogRecorder log;
    device.draws.clear();
    device.ImmediateShape(0, 0, 0, 1.0f, 2);
    EXPECT_EQ(1u, log.Count("Unknown ImmediateShape"));
    EXPECT_TRUE(device.draws.empty());
}
