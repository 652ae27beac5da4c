// The client's dynamic vertex buffer: chunks written on the main thread reach the real device's
// DynamicVBO through the ring and draw as when written directly; empty chunks and draws of them
// send nothing; a lost device still consumes a chunk's bytes.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/RecordingDynamicDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
struct DynamicPair
{
    explicit DynamicPair(bool threaded)
        : device(std::make_unique<RecordingDynamicDevice>())
        , client(std::make_unique<GfxDeviceClient>(threaded, threaded ? kGfxCreateThreaded : 0u, 64 * 1024))
    {
        client->AttachRealDevice(device.get());
    }
    ~DynamicPair() { client.reset(); }
    uint64_t Count(uint32_t command)
    {
        client->FinishCommands();
        return client->GetWorker()->GetCommandCount(command);
    }
    std::unique_ptr<RecordingDynamicDevice> device;
    std::unique_ptr<GfxDeviceClient> client;
};

// Four vertices of 16 bytes and six indices, released and drawn whole and by a range.
std::vector<RecordingDynamicDevice::Draw> DrawQuad(bool threaded)
{
    DynamicPair pair(threaded);
    DynamicVBO* vbo = pair.client->GetDynamicVBO();
    EXPECT_NE(vbo, nullptr);
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    EXPECT_TRUE(vbo->GetChunk(16, 4, 6, 0, &chunk));
    for (uint32_t i = 0; i < 64; ++i)
        static_cast<uint8_t*>(chunk.vertexData)[i] = static_cast<uint8_t>(i * 3);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(chunk.indexData, indices, sizeof(indices));
    vbo->ReleaseChunk(chunk, 4, 6);
    vbo->DrawChunk(chunk, 1, 1, nullptr);
    const DynamicVBODrawRange range = {16, 16, 3, 0, 3};
    vbo->DrawChunk(chunk, 1, 1, nullptr, &range, 1);
    pair.client->FinishCommands();
    return pair.device->draws;
}

TEST(ThreadedDynamicVBO, ChunksDrawAsWhenWrittenDirectly)
{
    const std::vector<RecordingDynamicDevice::Draw> direct = DrawQuad(false);
    const std::vector<RecordingDynamicDevice::Draw> threaded = DrawQuad(true);
    ASSERT_EQ(direct.size(), 2u);
    ASSERT_EQ(threaded.size(), direct.size());
    for (size_t i = 0; i < direct.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(threaded[i].stride, direct[i].stride);
        EXPECT_EQ(threaded[i].vertexBytes, direct[i].vertexBytes);
        EXPECT_EQ(threaded[i].indexBytes, direct[i].indexBytes);
        ASSERT_EQ(threaded[i].ranges.size(), direct[i].ranges.size());
        EXPECT_EQ(std::memcmp(threaded[i].ranges.data(), direct[i].ranges.data(),
                              direct[i].ranges.size() * sizeof(DrawBuffersRange)),
                  0);
    }
}

TEST(ThreadedDynamicVBO, EmptyChunksAndTheirDrawsSendNothing)
{
    DynamicPair pair(true);
    DynamicVBO* vbo = pair.client->GetDynamicVBO();
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    ASSERT_TRUE(vbo->GetChunk(16, 4, 0, 0, &chunk));
    vbo->ReleaseChunk(chunk, 0, 0); // no vertices
    vbo->DrawChunk(chunk, 1, 1, nullptr);
    ASSERT_TRUE(vbo->GetChunk(16, 4, 6, 0, &chunk));
    vbo->ReleaseChunk(chunk, 4, 0); // asked for indices, wrote none
    EXPECT_EQ(pair.Count(kGfxCmdDynamicVBOChunk), 0u);
    EXPECT_EQ(pair.Count(kGfxCmdDynamicVBODraw), 0u);
    EXPECT_TRUE(pair.device->draws.empty());
}

TEST(ThreadedDynamicVBO, ALostDeviceConsumesTheChunkAndSkipsTheDraw)
{
    DynamicPair pair(true);
    pair.client->FinishCommands();
    pair.device->valid = false;
    DynamicVBO* vbo = pair.client->GetDynamicVBO();
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    ASSERT_TRUE(vbo->GetChunk(32, 200, 300, 0, &chunk)); // larger than one streamed piece
    vbo->ReleaseChunk(chunk, 200, 300);
    vbo->DrawChunk(chunk, 1, 1, nullptr);
    pair.client->SetViewport({9, 8, 7, 6});
    EXPECT_EQ(pair.Count(kGfxCmdDynamicVBOChunk), 1u);
    EXPECT_TRUE(pair.device->draws.empty());
    EXPECT_EQ(pair.device->viewport, (RectInt{9, 8, 7, 6})); // the next command was read correctly
}

// The draw of a threaded chunk of 16-byte vertices released with the counts given; with `log`,
// what the release logged.
std::vector<DrawBuffersRange> ReleasedDraw(uint32_t reservedVertices, uint32_t reservedIndices,
                                           uint32_t releasedVertices, uint32_t releasedIndices,
                                           LogRecorder* log = nullptr)
{
    DynamicPair pair(true);
    DynamicVBO* vbo = pair.client->GetDynamicVBO();
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    EXPECT_TRUE(vbo->GetChunk(16, reservedVertices, reservedIndices, 0, &chunk));
    std::memset(chunk.vertexData, 1, size_t(reservedVertices) * 16);
    if (reservedIndices != 0)
        std::memset(chunk.indexData, 0, size_t(reservedIndices) * 2);
    if (log != nullptr)
        log->Clear();
    vbo->ReleaseChunk(chunk, releasedVertices, releasedIndices);
    vbo->DrawChunk(chunk, 1, 1, nullptr);
    pair.client->FinishCommands();
    EXPECT_EQ(pair.Count(kGfxCmdDynamicVBOChunk), 1u);
    return pair.device->draws.size() == 1 ? pair.device->draws[0].ranges : std::vector<DrawBuffersRange>();
}

// A release that claims more than its chunk reserved sends what was reserved, never the bytes
// after the scratch memory, and says so once.
TEST(ThreadedDynamicVBO, ACountPastTheReservationIsRefused)
{
    struct Case
    {
        const char* name;
        uint32_t reservedVertices, reservedIndices, releasedVertices, releasedIndices;
    };
    const Case cases[] = {
        {"more vertices", 4, 6, 4000, 6},
        {"more indices", 4, 6, 4, 60000},
        {"both", 4, 6, 9, 7},
        {"indices where none were reserved", 4, 0, 4, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        const std::vector<DrawBuffersRange> refused =
            ReleasedDraw(c.reservedVertices, c.reservedIndices, c.releasedVertices, c.releasedIndices, &log);
        EXPECT_EQ(log.Count(kLogTypeError, "more than the chunk reserved"), 1u);
        EXPECT_EQ(log.Count(""), 1u);
        const std::vector<DrawBuffersRange> whole =
            ReleasedDraw(c.reservedVertices, c.reservedIndices, c.reservedVertices, c.reservedIndices);
        ASSERT_EQ(whole.size(), 1u);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].vertexCount, whole[0].vertexCount);
        EXPECT_EQ(refused[0].indexCount, whole[0].indexCount);
        EXPECT_EQ(refused[0].topology, whole[0].topology);
    }
}

TEST(ThreadedDynamicVBO, NoDeviceMeansNoDynamicVBO)
{
    GfxDeviceClient client(false, kGfxCreateNoRealDevice, 0);
    client.AttachRealDevice(nullptr);
    EXPECT_EQ(client.GetDynamicVBO(), nullptr); // as before: the headless engine has none
}
} // namespace
