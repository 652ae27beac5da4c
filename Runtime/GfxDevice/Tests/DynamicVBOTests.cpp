// DynamicVBO and GenericDynamicVBO over the recording device: handles across frames, quad
// emulation, sub-allocation, alignment and growth, draws of released chunks.
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingDynamicDevice.h"

namespace
{
class DynamicVBOTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps().ResetToDefaults();
        GetGraphicsCaps().hasNativeQuads = false;
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetGraphicsCaps().ResetToDefaults();
    }

    std::vector<uint16_t> IndicesOf(const RecordingDynamicDevice::Draw& draw)
    {
        const DrawBuffersRange& range = draw.ranges.at(0);
        std::vector<uint16_t> out(range.indexCount);
        std::memcpy(out.data(), draw.indexBytes.data() + range.firstIndexByte, out.size() * 2);
        return out;
    }

    RecordingDynamicDevice device{2, 256, 64};
};
} // namespace

TEST_F(DynamicVBOTest, HandlesOfAnEarlierFrameAreReplacedAndCurrentOnesKeepTheirIds)
{
    DynamicVBO& vbo = device.Vbo();
    DynamicVBOChunkHandle first = {nullptr, nullptr, DynamicVBO::kInvalidId};
    DynamicVBOChunkHandle second = first;
    ASSERT_TRUE(vbo.GetChunk(12, 2, 0, kPrimitiveTriangles, &first));
    ASSERT_TRUE(vbo.GetChunk(12, 2, 0, kPrimitiveTriangles, &second));
    vbo.ReleaseChunk(first, 2, 0);
    vbo.ReleaseChunk(second, 2, 0);
    EXPECT_NE(first.handle, second.handle);
    const uint32_t secondId = second.handle;

    // Same frame: the id stays and its record is overwritten.
    ASSERT_TRUE(vbo.GetChunk(16, 3, 0, kPrimitiveLines, &second));
    EXPECT_EQ(secondId, second.handle);
    EXPECT_EQ(16u, vbo.GetChunkInfo(second, false)->vertexStride);
    vbo.ReleaseChunk(second, 3, 0);

    const uint32_t frame = DynamicVBO::GetFrameNumber();
    AdvanceDynamicVBOFrame();
    EXPECT_FALSE(vbo.IsHandleValid(second));
    // A stale handle is never drawn, even though its old record's slot may be reused.
    vbo.DrawChunk(second, 1, 1, nullptr);
    EXPECT_TRUE(device.draws.empty());
    ASSERT_TRUE(vbo.GetChunk(12, 1, 0, kPrimitivePoints, &second));
    EXPECT_EQ(frame + 1, second.frame);
    EXPECT_EQ(0u, second.handle); // the first handle of the new frame
    EXPECT_TRUE(vbo.IsHandleValid(second));
    vbo.ReleaseChunk(second, 1, 0);
}

TEST_F(DynamicVBOTest, HandlesOfAnObjectMadeOffTheMainThreadStayValidAcrossFrames)
{
    std::unique_ptr<GenericDynamicVBO> vbo;
    std::thread([&] { vbo = std::make_unique<GenericDynamicVBO>(device, 2, 256, 64); }).join();
    ASSERT_TRUE(vbo->HasPersistentHandles());
    DynamicVBOChunkHandle handle = {nullptr, nullptr, DynamicVBO::kInvalidId};
    ASSERT_TRUE(vbo->GetChunk(12, 3, 0, kPrimitiveTriangles, &handle));
    vbo->ReleaseChunk(handle, 3, 0);
    EXPECT_EQ(DynamicVBO::kNoFrame, handle.frame);
    AdvanceDynamicVBOFrame();
    EXPECT_TRUE(vbo->IsHandleValid(handle));
    vbo.reset();
}

TEST_F(DynamicVBOTest, QuadsBecomeTrianglePairsOnDevicesWithoutQuads)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> corners; // empty: quads of consecutive vertices
        uint32_t vertices;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"indexed", {0, 1, 2, 3, 7, 6, 5, 4}, 8, {0, 1, 2, 0, 2, 3, 7, 6, 5, 7, 5, 4}},
        {"vertices only", {}, 8, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"trailing corners dropped", {}, 10, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.draws.clear();
        DynamicVBO& vbo = device.Vbo();
        DynamicVBOChunkHandle handle = {nullptr, nullptr, DynamicVBO::kInvalidId};
        ASSERT_TRUE(vbo.GetChunk(12, c.vertices, uint32_t(c.corners.size()), kPrimitiveQuads, &handle));
        if (!c.corners.empty())
            std::memcpy(handle.indexData, c.corners.data(), c.corners.size() * 2);
        std::memset(handle.vertexData, 0, 12 * c.vertices);
        vbo.ReleaseChunk(handle, c.vertices, uint32_t(c.corners.size()));
        const DynamicVBOChunk* chunk = vbo.GetChunkInfo(handle, false);
        EXPECT_TRUE(chunk->hasIndices);
        EXPECT_EQ(uint32_t(kPrimitiveTriangles), chunk->topology);
        EXPECT_EQ(c.expected.size(), chunk->indexCount);
        vbo.DrawChunk(handle, 1, 1, nullptr);
        ASSERT_EQ(1u, device.draws.size());
        EXPECT_EQ(kPrimitiveTriangles, device.draws[0].ranges[0].topology);
        EXPECT_EQ(c.expected, IndicesOf(device.draws[0]));
    }
}

TEST_F(DynamicVBOTest, ChunksAreCutFromOneBufferAlignedToTheirStride)
{
    DynamicVBO& vbo = device.Vbo();
    DynamicVBOChunkHandle a = {nullptr, nullptr, DynamicVBO::kInvalidId}, b = a;
    ASSERT_TRUE(vbo.GetChunk(20, 5, 3, kPrimitiveTriangles, &a)); // ends at byte 100
    vbo.ReleaseChunk(a, 5, 3);
    ASSERT_TRUE(vbo.GetChunk(36, 2, 3, kPrimitiveTriangles, &b));
    vbo.ReleaseChunk(b, 2, 3);
    const DynamicVBOChunk* chunk = vbo.GetChunkInfo(b, false);
    EXPECT_EQ(108u, chunk->vertexByteOffset);
    EXPECT_EQ(device.Vbo().GetVertexBuffer(0), chunk->vertexBuffer);
    EXPECT_EQ(1u, device.Vbo().GetVertexBufferCount());
    vbo.DrawChunk(b, 1, 1, nullptr);
    ASSERT_EQ(1u, device.draws.size());
    const DrawBuffersRange& range = device.draws[0].ranges[0];
    EXPECT_EQ(3u, range.baseVertex); // 108 / 36
    EXPECT_EQ(36u, range.firstIndexByte);
    EXPECT_EQ(3u, range.indexCount);
    EXPECT_EQ(36u, device.draws[0].stride);
}

TEST_F(DynamicVBOTest, ARequestBeyondTheCurrentBufferTakesANewPowerOfTwoBuffer)
{
    DynamicVBO& vbo = device.Vbo();
    DynamicVBOChunkHandle handle = {nullptr, nullptr, DynamicVBO::kInvalidId};
    ASSERT_TRUE(vbo.GetChunk(4, 25, 0, kPrimitivePoints, &handle)); // 100 bytes in a 256-byte buffer
    vbo.ReleaseChunk(handle, 25, 0);
    ASSERT_TRUE(vbo.GetChunk(4, 250, 0, kPrimitivePoints, &handle)); // 1000 bytes: does not fit
    vbo.ReleaseChunk(handle, 250, 0);
    ASSERT_EQ(2u, device.Vbo().GetVertexBufferCount());
    EXPECT_EQ(256u, device.Vbo().GetVertexBuffer(0)->GetBufferSize());
    EXPECT_EQ(1024u, device.Vbo().GetVertexBuffer(1)->GetBufferSize());
    EXPECT_EQ(0u, vbo.GetChunkInfo(handle, false)->vertexByteOffset);

    // The next frame starts again at the first buffer's start; nothing is resized.
    const size_t resizes = device.resizes.size();
    AdvanceDynamicVBOFrame();
    handle = {nullptr, nullptr, DynamicVBO::kInvalidId};
    ASSERT_TRUE(vbo.GetChunk(4, 10, 0, kPrimitivePoints, &handle));
    vbo.ReleaseChunk(handle, 10, 0);
    EXPECT_EQ(device.Vbo().GetVertexBuffer(0), vbo.GetChunkInfo(handle, false)->vertexBuffer);
    EXPECT_EQ(0u, vbo.GetChunkInfo(handle, false)->vertexByteOffset);
    EXPECT_EQ(resizes, device.resizes.size());
}

TEST_F(DynamicVBOTest, UsageOneMakesABufferPerChunkOfTheRequestedSize)
{
    RecordingDynamicDevice single(1, 0, 0);
    DynamicVBO& vbo = single.Vbo();
    DynamicVBOChunkHandle a = {nullptr, nullptr, DynamicVBO::kInvalidId}, b = a;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &a));
    vbo.ReleaseChunk(a, 3, 0);
    ASSERT_TRUE(vbo.GetChunk(12, 5, 0, kPrimitiveTriangles, &b));
    vbo.ReleaseChunk(b, 5, 0);
    EXPECT_EQ(2u, single.Vbo().GetVertexBufferCount());
    EXPECT_EQ(36u, single.Vbo().GetVertexBuffer(0)->GetBufferSize());
    EXPECT_EQ(60u, single.Vbo().GetVertexBuffer(1)->GetBufferSize());
}

TEST_F(DynamicVBOTest, EmptyOrImpossibleChunksDrawNothing)
{
    DynamicVBO& vbo = device.Vbo();
    DynamicVBOChunkHandle handle = {nullptr, nullptr, DynamicVBO::kInvalidId};
    // Released with no vertices.
    ASSERT_TRUE(vbo.GetChunk(12, 4, 0, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(handle, 0, 0);
    vbo.DrawChunk(handle, 1, 1, nullptr);
    // Indices asked for but none written.
    ASSERT_TRUE(vbo.GetChunk(12, 4, 6, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(handle, 4, 0);
    vbo.DrawChunk(handle, 1, 1, nullptr);
    EXPECT_TRUE(device.draws.empty());
    // More than 32-bit offsets can address: refused, both pointers null.
    EXPECT_FALSE(vbo.GetChunk(0x10000, 0x10000, 0, kPrimitiveTriangles, &handle));
    EXPECT_EQ(nullptr, handle.vertexData);
    EXPECT_EQ(nullptr, handle.indexData);
    EXPECT_FALSE(vbo.GetLastChunkResult());
    // Counts above the request are clamped to it.
    ASSERT_TRUE(vbo.GetChunk(12, 2, 0, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(handle, 1000, 0);
    EXPECT_EQ(2u, vbo.GetChunkInfo(handle, false)->vertexCount);
}

TEST_F(DynamicVBOTest, RangesMapToDeviceRangesInWholeVertices)
{
    DynamicVBO& vbo = device.Vbo();
    DynamicVBOChunkHandle pad = {nullptr, nullptr, DynamicVBO::kInvalidId}, handle = pad;
    ASSERT_TRUE(vbo.GetChunk(8, 3, 0, kPrimitivePoints, &pad)); // 24 bytes before the chunk
    vbo.ReleaseChunk(pad, 3, 0);
    ASSERT_TRUE(vbo.GetChunk(12, 10, 0, kPrimitiveLines, &handle));
    vbo.ReleaseChunk(handle, 10, 0);
    // Three ranges; the first range's stride is the draw's.
    const DynamicVBODrawRange ranges[3] = {{12, 0, 2, 0, 0}, {12, 24, 4, 0, 0}, {12, 96, 2, 0, 0}};
    vbo.DrawChunk(handle, 1, 1, nullptr, ranges, 3);
    ASSERT_EQ(1u, device.draws.size());
    const auto& out = device.draws[0].ranges;
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(2u, out[0].firstVertex); // (11 + 24 + 0) / 12
    EXPECT_EQ(4u, out[1].firstVertex); // (11 + 24 + 24) / 12
    EXPECT_EQ(10u, out[2].firstVertex);
    EXPECT_EQ(4u, out[1].vertexCount);
}

TEST_F(DynamicVBOTest, GeometryJobsShareOneChunkLaidOutByTheirStrides)
{
    struct Written
    {
        static void Job(DynamicVBOGeometryJobSet* set, uint32_t index)
        {
            DynamicVBOGeometryJobData& entry = set->entries[index];
            std::memset(entry.vertexData, int(0x10 + index), entry.stride * entry.vertexCount);
        }
        static void Release(DynamicVBOGeometryJobSet* set) { ++*static_cast<int*>(set->userData); }
    };
    DynamicVBOGeometryJobData entries[3] = {
        {nullptr, nullptr, 2, 0, 12}, {nullptr, nullptr, 2, 0, 16}, {nullptr, nullptr, 2, 0, 12}};
    int released = 0;
    DynamicVBOGeometryJobSet set = {entries, &released, device.AllocateGeometryJobHandle()};
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    device.ScheduleDynamicVBOGeometryJobs(&Written::Job, &Written::Release, &set, 3, kPrimitivePoints, &chunk);
    ASSERT_NE(nullptr, chunk.vertexData);
    auto* base = static_cast<uint8_t*>(chunk.vertexData);
    EXPECT_EQ(base, entries[0].vertexData);
    EXPECT_EQ(base + 32, entries[1].vertexData);
    EXPECT_EQ(base + 72, entries[2].vertexData);
    device.EndGeometryJob(set.handle);
    EXPECT_EQ(1, released);
    const DynamicVBOChunk* info = device.Vbo().GetChunkInfo(chunk, false);
    EXPECT_EQ(48u, info->vertexStride);
    EXPECT_EQ(2u, info->vertexCount); // ceil(96 / 48)
    // Ending it again does nothing more.
    device.EndGeometryJob(set.handle);
    EXPECT_EQ(2u, device.Vbo().GetChunkInfo(chunk, false)->vertexCount);
}
