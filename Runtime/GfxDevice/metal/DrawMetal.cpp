// The Metal device's draws: buffers with ranges, geometry-less and indirect draws, and the
// per-frame geometry every device shares (the DynamicVBO, immediate mode, dynamic batching).
#include <algorithm>

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobLayout.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
const uint32_t kIndexTypeUInt16 = 0;
const uint32_t kDefaultStreamIndex = 4;
} // namespace

void GfxDeviceMetal::BindBuffer(int32_t stage, mtl::Buffer* buffer, size_t offset, uint32_t index)
{
    if (stage == 2 || stage == 1)
    {
        if (m_RenderEncoder == nullptr)
            return;
        if (stage == 2)
            m_RenderEncoder->setFragmentBuffer(buffer, offset, index);
        else
            m_RenderEncoder->setVertexBuffer(buffer, offset, index);
    }
    else if (m_ComputeEncoder != nullptr)
        m_ComputeEncoder->setBuffer(buffer, offset, index);
}

void GfxDeviceMetal::BindConstantBuffer(int32_t stage, int32_t binding)
{
    BindBuffer(stage, m_ConstantRing.CurrentBuffer(), static_cast<size_t>(m_ConstantRing.BlockOffset(stage, binding)),
               static_cast<uint32_t>(binding));
}

void GfxDeviceMetal::RecordDrawStats(int32_t topology, uint32_t count, uint32_t vertices, uint32_t instances,
                                     bool firstRange)
{
    GfxDeviceStats::DrawStats& stats = m_Stats.GetDrawStats();
    const int32_t primitives =
        PrimitiveCountForIndices(topology, static_cast<int32_t>(count)) * static_cast<int32_t>(instances);
    ++stats.calls;
    stats.triangles += primitives;
    stats.primitives += primitives;
    stats.vertices += static_cast<int32_t>(vertices * instances);
    if (firstRange)
        ++stats.batches;
}

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                                 const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    const auto* metal = static_cast<const VertexDeclarationMetal*>(declaration);
    DrawBuffersWithChannels(indexBuffer, vertexStreams, streamCount, ranges, rangeCount, metal, DrawChannelMask(metal));
}

void GfxDeviceMetal::DrawBuffersWithChannels(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams,
                                             int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount,
                                             const VertexDeclarationMetal* declaration, uint32_t channelMask)
{
    if (declaration == nullptr || (vertexStreams == nullptr && streamCount > 0))
        return;
    RenderPipelineKeyMetal key;
    if (!ApplyDrawState(declaration, vertexStreams, streamCount, channelMask, key) || rangeCount < 1 ||
        ranges == nullptr)
        return;
    auto* indices = static_cast<BufferMetal*>(indexBuffer);
    const uint32_t base = static_cast<uint32_t>(key.vertexBufferBase);
    for (int32_t r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        if ((r == 0 || range.baseVertex != ranges[r - 1].baseVertex) && streamCount > 0)
            for (int32_t i = 0; i < streamCount; ++i)
            {
                auto* stream = static_cast<BufferMetal*>(vertexStreams[i].buffer);
                BindBuffer(1, stream != nullptr ? stream->CurrentMetalBuffer() : nullptr,
                           size_t(range.baseVertex) * vertexStreams[i].stride, base + static_cast<uint32_t>(i));
            }
        if (key.needsDefaultStream)
            BindBuffer(1, m_DefaultStream, 0, base + kDefaultStreamIndex);
        const uint32_t type = TranslatePrimitiveTypeMetal(range.topology);
        const uint32_t instances = std::max<uint32_t>(range.instanceCount, 1);
        if (indices != nullptr)
            m_RenderEncoder->drawIndexedPrimitives(type, range.indexCount, kIndexTypeUInt16,
                                                   indices->CurrentMetalBuffer(), range.firstIndexByte, instances);
        else
            m_RenderEncoder->drawPrimitives(type, range.firstVertex, range.vertexCount, instances);
        RecordDrawStats(range.topology, indices != nullptr ? range.indexCount : range.vertexCount, range.vertexCount,
                        instances, r == 0);
    }
}

void GfxDeviceMetal::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    RenderPipelineKeyMetal key;
    if (vertexCount <= 0 || !ApplyDrawState(nullptr, nullptr, 0, 0, key))
        return;
    const uint32_t instances = static_cast<uint32_t>(std::max(instanceCount, 1));
    m_RenderEncoder->drawPrimitives(TranslatePrimitiveTypeMetal(topology), 0, static_cast<size_t>(vertexCount),
                                    instances);
    RecordDrawStats(topology, static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(vertexCount), instances, true);
}

void GfxDeviceMetal::DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount,
                                             int32_t instanceCount, uint32_t startIndex)
{
    RenderPipelineKeyMetal key;
    if (indexBuffer == nullptr || indexCount <= 0 || !ApplyDrawState(nullptr, nullptr, 0, 0, key))
        return;
    const uint32_t instances = static_cast<uint32_t>(std::max(instanceCount, 1));
    m_RenderEncoder->drawIndexedPrimitives(
        TranslatePrimitiveTypeMetal(topology), static_cast<size_t>(indexCount), kIndexTypeUInt16,
        static_cast<BufferMetal*>(indexBuffer)->CurrentMetalBuffer(), size_t(startIndex) * 2, instances);
    RecordDrawStats(topology, static_cast<uint32_t>(indexCount), 0, instances, true);
}

void GfxDeviceMetal::DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset)
{
    ComputeBufferMetal* buffer = FindComputeBuffer(arguments);
    RenderPipelineKeyMetal key;
    if (buffer == nullptr || !ApplyDrawState(nullptr, nullptr, 0, 0, key))
        return;
    m_RenderEncoder->drawPrimitivesIndirect(TranslatePrimitiveTypeMetal(topology), buffer->buffer, offset);
}

void GfxDeviceMetal::DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer,
                                                     ComputeBufferID arguments, uint32_t offset)
{
    ComputeBufferMetal* buffer = FindComputeBuffer(arguments);
    RenderPipelineKeyMetal key;
    if (indexBuffer == nullptr || buffer == nullptr || !ApplyDrawState(nullptr, nullptr, 0, 0, key))
        return;
    m_RenderEncoder->drawIndexedPrimitivesIndirect(TranslatePrimitiveTypeMetal(topology), kIndexTypeUInt16,
                                                   static_cast<BufferMetal*>(indexBuffer)->CurrentMetalBuffer(), 0,
                                                   buffer->buffer, offset);
}

// ---- Per-frame geometry -------------------------------------------------------------------------------

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    // Sub-allocated chunks out of large buffers; the buffers' four copies keep what the GPU reads.
    return new GenericDynamicVBO(*this, 2, 4194304, 65536);
}

void GfxDeviceMetal::DynamicVBONewFrame(uint16_t frame)
{
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->NewFrame(frame);
}

void GfxDeviceMetal::ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc* jobFunction,
                                                    DynamicVBOGeometryJobReleaseFunc* releaseFunction,
                                                    DynamicVBOGeometryJobSet* jobSet, uint32_t count, int32_t topology,
                                                    DynamicVBOChunkHandle* outChunk)
{
    ScheduleDynamicVBOJobsOnSlots(jobFunction, releaseFunction, jobSet, count, topology, outChunk);
}

void GfxDeviceMetal::BeginDynamicBatching(const uint32_t* channelMask, uint32_t availableChannels, uint32_t stride,
                                          int32_t vertexFormat, uint32_t vertexCount, uint32_t indexCount,
                                          int32_t topology)
{
    m_Batcher.Begin(*this, channelMask, availableChannels, stride, vertexFormat, vertexCount, indexCount, topology);
}

void GfxDeviceMetal::DynamicBatchMesh(const DynamicBatchMatrix& matrix, const DynamicBatchVertexData& vertices,
                                      uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                      uint32_t indexCount, uint32_t transformFlags)
{
    m_Batcher.AddMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, transformFlags);
}

void GfxDeviceMetal::EndDynamicBatching(uint32_t transformType)
{
    m_Batcher.End(*this, transformType);
}

void GfxDeviceMetal::ImmediateShape(float x, float y, float z, float size, int32_t shape)
{
    m_Immediate.Shape(x, y, z, size, shape);
}
void GfxDeviceMetal::ImmediateVertex(float x, float y, float z)
{
    m_Immediate.Vertex(x, y, z);
}
void GfxDeviceMetal::ImmediateNormal(float x, float y, float z)
{
    m_Immediate.Normal(x, y, z);
}
void GfxDeviceMetal::ImmediateColor(float r, float g, float b, float a)
{
    m_Immediate.Color(r, g, b, a);
}
void GfxDeviceMetal::ImmediateTexCoordAll(float x, float y, float z)
{
    m_Immediate.TexCoordAll(x, y, z);
}
void GfxDeviceMetal::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    m_Immediate.TexCoord(unit, x, y, z);
}
void GfxDeviceMetal::ImmediateBegin(int32_t topology, const VertexChannelsInfo* channels)
{
    m_Immediate.Begin(topology, channels);
}
void GfxDeviceMetal::ImmediateEnd()
{
    m_Immediate.End();
}
