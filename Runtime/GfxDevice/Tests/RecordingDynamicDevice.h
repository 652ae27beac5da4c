#pragma once
// A test device with a GenericDynamicVBO over in-memory buffers, the shared immediate-mode and
// dynamic-batching bodies, and a record of every buffer resize and draw.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"

class RecordingDynamicDevice : public TestGfxDevice
{
public:
    struct Draw
    {
        GfxBuffer* indexBuffer;
        GfxBuffer* vertexBuffer;
        uint32_t stride;
        std::vector<DrawBuffersRange> ranges;
        const VertexChannelsInfo* channels;
        // Copies of what the draw reads, taken at draw time.
        std::vector<uint8_t> vertexBytes;
        std::vector<uint8_t> indexBytes;
    };

    RecordingDynamicDevice(int32_t usage = 2, uint32_t minVertexBytes = 0x100000, uint32_t minIndexBytes = 0x10000)
        : usage(usage), minVertexBytes(minVertexBytes), minIndexBytes(minIndexBytes)
    {
        Thread::SetMainThreadID();
    }
    ~RecordingDynamicDevice() override
    {
        delete m_DynamicVBO;
        m_DynamicVBO = nullptr;
    }

    GenericDynamicVBO& Vbo() { return *static_cast<GenericDynamicVBO*>(GetDynamicVBO()); }

    DynamicVBO* CreateDynamicVBO() override
    {
        return new GenericDynamicVBO(*this, usage, minVertexBytes, minIndexBytes);
    }
    void DynamicVBONewFrame(uint16_t frame) override
    {
        if (m_DynamicVBO != nullptr)
            m_DynamicVBO->NewFrame(frame);
    }
    void UpdateBuffer(GfxBuffer* buffer, int32_t, int32_t, uint32_t size, const void* data, uint32_t) override
    {
        auto* test = static_cast<TestGfxBuffer*>(buffer);
        test->bytes.assign(size, 0);
        if (data != nullptr)
            std::memcpy(test->bytes.data(), data, size);
        test->SetBufferSize(size);
        resizes.push_back(size);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override
    {
        writes.push_back(offset);
        return TestGfxDevice::BeginBufferWrite(buffer, offset, size);
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        declarations.push_back(channels);
        return reinterpret_cast<VertexDeclaration*>(&declarations.back());
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        Draw draw{indexBuffer,
                  streamCount > 0 ? streams[0].buffer : nullptr,
                  streamCount > 0 ? streams[0].stride : 0,
                  std::vector<DrawBuffersRange>(ranges, ranges + rangeCount),
                  reinterpret_cast<const VertexChannelsInfo*>(declaration),
                  {},
                  {}};
        if (draw.vertexBuffer != nullptr)
            draw.vertexBytes = static_cast<TestGfxBuffer*>(draw.vertexBuffer)->bytes;
        if (indexBuffer != nullptr)
            draw.indexBytes = static_cast<TestGfxBuffer*>(indexBuffer)->bytes;
        draws.push_back(std::move(draw));
    }

    void ImmediateShape(float x, float y, float z, float size, int32_t shape) override
    {
        immediate.Shape(x, y, z, size, shape);
    }
    void ImmediateVertex(float x, float y, float z) override { immediate.Vertex(x, y, z); }
    void ImmediateNormal(float x, float y, float z) override { immediate.Normal(x, y, z); }
    void ImmediateColor(float r, float g, float b, float a) override { immediate.Color(r, g, b, a); }
    void ImmediateTexCoordAll(float x, float y, float z) override { immediate.TexCoordAll(x, y, z); }
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override { immediate.TexCoord(unit, x, y, z); }
    void ImmediateBegin(int32_t topology, const VertexChannelsInfo* channels) override
    {
        immediate.Begin(topology, channels);
    }
    void ImmediateEnd() override { immediate.End(); }

    void BeginDynamicBatching(const uint32_t* mask, uint32_t available, uint32_t stride, int32_t format,
                              uint32_t vertexCount, uint32_t indexCount, int32_t topology) override
    {
        batcher.Begin(*this, mask, available, stride, format, vertexCount, indexCount, topology);
    }
    void DynamicBatchMesh(const DynamicBatchMatrix& matrix, const DynamicBatchVertexData& vertices,
                          uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                          uint32_t flags) override
    {
        batcher.AddMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, flags);
    }
    void EndDynamicBatching(uint32_t transformType) override { batcher.End(*this, transformType); }
    void ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc* function, DynamicVBOGeometryJobReleaseFunc* release,
                                        DynamicVBOGeometryJobSet* set, uint32_t count, int32_t topology,
                                        DynamicVBOChunkHandle* outChunk) override
    {
        ScheduleDynamicVBOJobsOnSlots(function, release, set, count, topology, outChunk);
    }

    int32_t usage;
    uint32_t minVertexBytes, minIndexBytes;
    std::vector<uint32_t> resizes;
    std::vector<uint32_t> writes;
    std::deque<VertexChannelsInfo> declarations;
    std::vector<Draw> draws;
    ImmediateMode immediate{*this};
    DynamicBatcher batcher;
};
