// Dynamic batching over the recording device, and the strided vertex transform it runs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingDynamicDevice.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
struct PositionVertex
{
    float x, y, z;
};

DynamicBatchVertexData PositionsOnly(const std::vector<PositionVertex>& vertices)
{
    DynamicBatchVertexData data = {reinterpret_cast<const uint8_t*>(vertices.data()), 12, {}};
    data.channels.channels[0] = {0, 0, 0, 3};
    return data;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    m.m_Data[14] = z;
    return m;
}

class DynamicBatchingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps().ResetToDefaults();
        GetGraphicsCaps().hasNativeQuads = false;
    }
    void TearDown() override { GetGraphicsCaps().ResetToDefaults(); }

    std::vector<uint16_t> DrawnIndices(size_t draw = 0)
    {
        const DrawBuffersRange& range = device.draws.at(draw).ranges.at(0);
        std::vector<uint16_t> out(range.indexCount);
        std::memcpy(out.data(), device.draws[draw].indexBytes.data() + range.firstIndexByte, out.size() * 2);
        return out;
    }

    RecordingDynamicDevice device{2, 0x1000, 0x1000};
};
} // namespace

TEST_F(DynamicBatchingTest, StripsAreJoinedByDegenerateTriangles)
{
    const std::vector<PositionVertex> vertices(8, {0, 0, 0});
    const uint16_t first[4] = {0, 1, 2, 3};
    const uint16_t second[3] = {0, 1, 2};
    const uint32_t mask = 1;
    device.BeginDynamicBatching(&mask, 1, 12, 0, 8, 10, kPrimitiveTriangleStrip);
    device.DynamicBatchMesh({Translation(0, 0, 0)}, PositionsOnly(vertices), 0, 4, first, 4, 0);
    device.DynamicBatchMesh({Translation(0, 0, 0)}, PositionsOnly(vertices), 0, 4, second, 3, 0);
    device.EndDynamicBatching(0);
    ASSERT_EQ(1u, device.draws.size());
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 3, 4, 4, 5, 6, 6};
    EXPECT_EQ(expected, DrawnIndices());
    EXPECT_EQ(kPrimitiveTriangleStrip, device.draws[0].ranges[0].topology);
}

TEST_F(DynamicBatchingTest, QuadMeshesAreBatchedAsTrianglesAndCountedByTheQuadRule)
{
    // Two unit quads side by side, each its own mesh with its own world matrix.
    const std::vector<PositionVertex> quad = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const uint16_t indices[4] = {0, 1, 2, 3};
    const uint32_t mask = 1;
    device.BeginDynamicBatching(&mask, 1, 12, 0, 8, 8, kPrimitiveQuads);
    device.DynamicBatchMesh({Translation(0, 0, 5)}, PositionsOnly(quad), 0, 4, indices, 4, 0);
    device.DynamicBatchMesh({Translation(2, 0, 5)}, PositionsOnly(quad), 0, 4, indices, 4, 0);
    device.EndDynamicBatching(0);
    ASSERT_EQ(1u, device.draws.size());
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(expected, DrawnIndices());
    EXPECT_EQ(kPrimitiveTriangles, device.draws[0].ranges[0].topology);
    // World positions, written once, read from the chunk's first vertex on.
    PositionVertex written[8];
    std::memcpy(written, device.draws[0].vertexBytes.data() + device.draws[0].ranges[0].baseVertex * 12,
                sizeof(written));
    EXPECT_EQ(2.0f, written[4].x);
    EXPECT_EQ(3.0f, written[6].x);
    EXPECT_EQ(5.0f, written[7].z);
    // The world matrix is identity for the batch's draw.
    EXPECT_EQ(1.0f, device.GetWorldMatrix().m_Data[0]);
    EXPECT_EQ(0.0f, device.GetWorldMatrix().m_Data[12]);
    const GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    EXPECT_EQ(1, stats.batches);
    EXPECT_EQ(2, stats.batchedCalls);
    EXPECT_EQ(6, stats.batchedTriangles);
    EXPECT_EQ(8, stats.batchedVertices);
}

TEST_F(DynamicBatchingTest, MeshesThatDoNotFitTheBatchAreLeftOut)
{
    const std::vector<PositionVertex> vertices(6, {1, 2, 3});
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    const uint32_t mask = 1;
    LogRecorder log;
    device.BeginDynamicBatching(&mask, 1, 12, 0, 6, 6, kPrimitiveTriangles);
    device.DynamicBatchMesh({Translation(0, 0, 0)}, PositionsOnly(vertices), 0, 6, indices, 6, 0);
    // The chunk is full: this mesh would write past it.
    device.DynamicBatchMesh({Translation(0, 0, 0)}, PositionsOnly(vertices), 0, 3, indices, 3, 0);
    // A layout whose size differs from the batch's stride.
    DynamicBatchVertexData wide = PositionsOnly(vertices);
    wide.channels.channels[2] = {0, 12, 2, 4};
    device.DynamicBatchMesh({Translation(0, 0, 0)}, wide, 0, 1, indices, 0, 0);
    device.EndDynamicBatching(0);
    EXPECT_EQ(2u, log.Count("Dynamic batching"));
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(6u, device.draws[0].ranges[0].indexCount);
    EXPECT_EQ(1, device.GetFrameStats().GetDrawStats().batchedCalls);
    // Without a batch open, meshes and ends do nothing.
    device.DynamicBatchMesh({Translation(0, 0, 0)}, PositionsOnly(vertices), 0, 3, indices, 3, 0);
    device.EndDynamicBatching(0);
    EXPECT_EQ(1u, device.draws.size());
}

TEST_F(DynamicBatchingTest, TheBatchKeepsTheAvailableChannelsInTheMeshsOrder)
{
    // position, normal, colour, uv0, tangent: 12 + 12 + 4 + 8 + 16 = 52 bytes.
    struct Full
    {
        float p[3], n[3];
        uint8_t c[4];
        float uv[2];
        float t[4];
    };
    const Full v = {{1, 2, 3}, {0, 0, 1}, {10, 20, 30, 40}, {0.5f, 0.25f}, {1, 0, 0, -1}};
    DynamicBatchVertexData data = {reinterpret_cast<const uint8_t*>(&v), sizeof(Full), {}};
    data.channels.channels[0] = {0, 0, 0, 3};
    data.channels.channels[1] = {0, 12, 0, 3};
    data.channels.channels[2] = {0, 24, 2, 4};
    data.channels.channels[3] = {0, 28, 0, 2};
    data.channels.channels[7] = {0, 36, 0, 4};
    // Without the normal: position, colour, uv0, tangent.
    const uint32_t available = 1 | 4 | 8 | 0x80;
    VertexChannelsInfo layout;
    ASSERT_EQ(40u, BatchVertexLayout(data, available, layout));
    EXPECT_EQ(0, layout.channels[1].dimension);
    EXPECT_EQ(12, layout.channels[2].offset);
    EXPECT_EQ(16, layout.channels[3].offset);
    EXPECT_EQ(24, layout.channels[7].offset);
    uint8_t out[40];
    EXPECT_EQ(1u, AppendBatchVertices(out, Translation(1, 1, 1), data, 0, 1, available, 0));
    float position[3], tangent[4];
    std::memcpy(position, out, 12);
    std::memcpy(tangent, out + 24, 16);
    EXPECT_EQ(2.0f, position[0]);
    EXPECT_EQ(4.0f, position[2]);
    EXPECT_EQ(0, std::memcmp(out + 12, v.c, 12)); // colour and uv unchanged
    EXPECT_EQ(-1.0f, tangent[3]);
}

// ---- The strided transform ----------------------------------------------------------------------

namespace
{
std::vector<uint8_t> Transform(bool generic, const Matrix4x4f& m, uint32_t count, const std::vector<uint8_t>& source,
                               int32_t normal, int32_t tangent, uint32_t stride, const uint8_t* copy, uint64_t copyWord,
                               uint32_t flags)
{
    std::vector<uint8_t> out(size_t(count) * 128, 0xCD);
    uint8_t* write = out.data();
    if (generic)
        TransformBatchVerticesStridedGeneric(write, m, count, source.data(), normal, tangent, stride, copy, copyWord,
                                             flags);
    else
        TransformBatchVerticesStrided(write, m, count, source.data(), normal, tangent, stride, copy, copyWord, flags);
    // Nothing past the last vertex is touched: the next bytes belong to another mesh or job.
    const size_t written = size_t(write - out.data());
    EXPECT_EQ(out.size() - written, size_t(std::count(out.begin() + ptrdiff_t(written), out.end(), uint8_t(0xCD))));
    out.resize(written);
    return out;
}

Matrix4x4f SomeMatrix()
{
    Matrix4x4f m;
    const float values[16] = {0.8f, 0.1f, -0.3f, 0, 0.2f, 1.5f, 0.4f, 0, -0.1f, 0.3f, 2.0f, 0, 5, -3, 7, 1};
    std::memcpy(m.m_Data, values, sizeof(values));
    return m;
}

std::vector<uint8_t> RandomVertices(uint32_t count, uint32_t stride)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    std::vector<uint8_t> bytes(size_t(count) * stride + 64);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        const float f = value(random);
        std::memcpy(&bytes[i], &f, 4);
    }
    return bytes;
}

std::vector<float> Floats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}
} // namespace

TEST(TransformBatchVerticesStrided, EveryFastKernelAgreesWithTheGenericPath)
{
    const uint32_t stride = 64;
    const std::vector<uint8_t> source = RandomVertices(9, stride);
    const Matrix4x4f m = SomeMatrix();
    struct Channels
    {
        int32_t normal, tangent;
    };
    const Channels sets[3] = {{-1, -1}, {12, -1}, {12, 24}};
    for (const Channels& set : sets)
        for (uint32_t copyBytes = 0; copyBytes <= 20; copyBytes += 4)
        {
            SCOPED_TRACE(testing::Message()
                         << "normal " << set.normal << " tangent " << set.tangent << " copy " << copyBytes);
            const uint8_t* copy = copyBytes != 0 ? source.data() + 40 : nullptr;
            const uint64_t word = MakeBatchCopyWord(copyBytes, stride);
            const std::vector<uint8_t> fast =
                Transform(false, m, 9, source, set.normal, set.tangent, stride, copy, word, 0);
            EXPECT_EQ(fast, Transform(true, m, 9, source, set.normal, set.tangent, stride, copy, word, 0));
            // Meshes of one and two vertices end right after their first or second vertex.
            for (uint32_t few : {1u, 2u})
                EXPECT_EQ(Transform(true, m, few, source, set.normal, set.tangent, stride, copy, word, 0),
                          Transform(false, m, few, source, set.normal, set.tangent, stride, copy, word, 0));
            EXPECT_EQ(size_t(9) * BatchVertexSize(set.normal >= 0, set.tangent >= 0, copyBytes, 0), fast.size());
            // The position against a plain evaluation.
            float p[3], out[3];
            std::memcpy(p, source.data() + stride * 4, 12);
            std::memcpy(out, fast.data() + (fast.size() / 9) * 4, 12);
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(m.m_Data[r] * p[0] + m.m_Data[4 + r] * p[1] + m.m_Data[8 + r] * p[2] + m.m_Data[12 + r],
                            out[r], 1e-5f);
        }
}

TEST(RebaseBatchIndices, EveryLengthGetsTheOffsetWithSixteenBitWrapAround)
{
    std::vector<uint16_t> source(37);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint16_t(65530 + i * 3);
    for (uint32_t count : {0u, 1u, 3u, 4u, 7u, 8u, 12u, 36u, 37u})
    {
        SCOPED_TRACE(count);
        std::vector<uint16_t> out(40, 0xABCD);
        RebaseBatchIndices(out.data(), source.data(), count, 9);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(uint16_t(source[i] + 9), out[i]) << i;
        for (size_t i = count; i < out.size(); ++i)
            EXPECT_EQ(0xABCD, out[i]) << i;
    }
}

TEST(TransformBatchVerticesStrided, LargeBlocksAndForeignStridesTakeTheGenericPathWithTheSameResult)
{
    const std::vector<uint8_t> source = RandomVertices(5, 64);
    const std::vector<uint8_t> colours = RandomVertices(5, 32);
    const Matrix4x4f m = SomeMatrix();
    // A 24-byte block read with the source's stride, and an 8-byte block with a stride of its own.
    const std::vector<uint8_t> large =
        Transform(false, m, 5, source, 12, -1, 64, source.data() + 28, MakeBatchCopyWord(24, 64), 0);
    EXPECT_EQ(large, Transform(true, m, 5, source, 12, -1, 64, source.data() + 28, MakeBatchCopyWord(24, 64), 0));
    EXPECT_EQ(0, std::memcmp(large.data() + 48 + 24, source.data() + 64 + 28, 24)); // vertex 1's block
    const std::vector<uint8_t> foreign =
        Transform(false, m, 5, source, -1, -1, 64, colours.data(), MakeBatchCopyWord(8, 32), 0);
    ASSERT_EQ(size_t(5 * 20), foreign.size());
    EXPECT_EQ(0, std::memcmp(foreign.data() + 3 * 20 + 12, colours.data() + 3 * 32, 8));
}

TEST(TransformBatchVerticesStrided, FillValuesForMissingChannels)
{
    const std::vector<uint8_t> source = RandomVertices(2, 12);
    Matrix4x4f identity;
    identity.SetIdentity();
    const uint32_t all = kBatchFillNormal | kBatchFillColor | kBatchFillTexCoord | kBatchFillTangent;
    const std::vector<uint8_t> out = Transform(false, identity, 2, source, -1, -1, 12, nullptr, 0, all);
    ASSERT_EQ(size_t(2 * 52), out.size());
    for (int v = 0; v < 2; ++v)
    {
        const uint8_t* vertex = out.data() + v * 52;
        float normal[3], uv[2], tangent[4];
        std::memcpy(normal, vertex + 12, 12);
        std::memcpy(uv, vertex + 28, 8);
        std::memcpy(tangent, vertex + 36, 16);
        EXPECT_EQ(0.0f, normal[0]);
        EXPECT_EQ(0.0f, normal[1]);
        EXPECT_EQ(1.0f, normal[2]);
        EXPECT_EQ(0xFFFFFFFFu, vertex[24] | vertex[25] << 8 | vertex[26] << 16 | uint32_t(vertex[27]) << 24);
        EXPECT_EQ(0.0f, uv[0]);
        EXPECT_EQ(0.0f, uv[1]);
        EXPECT_EQ(1.0f, tangent[0]);
        EXPECT_EQ(0.0f, tangent[1]);
        EXPECT_EQ(0.0f, tangent[2]);
        EXPECT_EQ(1.0f, tangent[3]);
    }
}

TEST(TransformBatchVerticesStrided, InverseTransposeKeepsNormalsPerpendicularUnderNonUniformScale)
{
    // A surface along the diagonal x = y, normal (1, -1, 0) / sqrt(2); scaled 4x in x.
    struct V
    {
        float p[3], n[3];
    };
    const float s = std::sqrt(0.5f);
    const V vertex = {{1, 1, 0}, {s, -s, 0}};
    std::vector<uint8_t> source(sizeof(V));
    std::memcpy(source.data(), &vertex, sizeof(V));
    Matrix4x4f scale;
    scale.SetIdentity();
    scale.m_Data[0] = 4.0f;
    const float transformedDirection[3] = {4.0f, 1.0f, 0.0f}; // the surface direction (1, 1, 0) scaled
    for (const bool inverse : {true, false})
    {
        const std::vector<float> out = Floats(Transform(false, scale, 1, source, 12, -1, 24, nullptr, 0,
                                                        inverse ? uint32_t(kBatchInverseTransposeNormals) : 0u));
        const float dot = out[3] * transformedDirection[0] + out[4] * transformedDirection[1];
        if (inverse)
            EXPECT_NEAR(0.0f, dot, 1e-6f);
        else
        {
            EXPECT_GT(std::fabs(dot), 1.0f);
            EXPECT_FLOAT_EQ(4.0f * s, out[3]); // scaled like a direction
        }
    }
}

TEST(AppendSpriteGeometry, VerticesTakeTheColourAndTheChannelsOfTheMask)
{
    struct SpriteVertex
    {
        float p[3], uv[2];
    };
    const SpriteVertex source[2] = {{{0, 0, 0}, {0.25f, 0.5f}}, {{1, 2, 0}, {1, 0}}};
    const uint16_t indices[3] = {0, 1, 1};
    Matrix4x4f world;
    world.SetIdentity();
    world.m_Data[12] = 10; // moved along x
    struct Case
    {
        uint32_t mask;
        uint32_t stride;
    };
    for (const Case& c : {Case{0x9, 24}, Case{0x3, 36}, Case{0x83, 52}, Case{0x81, 24}})
    {
        SCOPED_TRACE(c.mask);
        std::vector<uint8_t> vertices(2 * 52, 0xEE);
        uint16_t out[3] = {};
        uint8_t* vertexWrite = vertices.data();
        uint16_t* indexWrite = out;
        AppendSpriteGeometry(vertexWrite, indexWrite, c.mask, world, reinterpret_cast<const uint8_t*>(source), 2,
                             indices, 3, ColorRGBA32(10, 20, 30, 40), 7);
        EXPECT_EQ(vertices.data() + 2 * c.stride, vertexWrite);
        EXPECT_EQ(out + 3, indexWrite);
        EXPECT_EQ(8, out[1]);
        const uint8_t* second = vertices.data() + c.stride;
        float position[3], uv[2];
        std::memcpy(position, second, 12);
        EXPECT_EQ(11.0f, position[0]);
        EXPECT_EQ(2.0f, position[1]);
        const uint32_t colourAt = (c.mask & 2) != 0 ? 24 : 12;
        EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 40}),
                  std::vector<uint8_t>(second + colourAt, second + colourAt + 4));
        std::memcpy(uv, second + colourAt + 4, 8);
        EXPECT_EQ(1.0f, uv[0]);
        if (c.stride == 52)
        {
            float tangent[4];
            std::memcpy(tangent, second + 36, 16);
            EXPECT_EQ(1.0f, tangent[0]);
            EXPECT_EQ(1.0f, tangent[3]);
        }
    }
}
