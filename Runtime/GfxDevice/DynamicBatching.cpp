#include "Runtime/GfxDevice/DynamicBatching.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"
#include "Runtime/GfxDevice/GeometryJobLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"

namespace
{
enum : int32_t
{
    kChannelPosition = 0,
    kChannelNormal = 1,
    kChannelColor = 2,
    kChannelTexCoord3 = 6,
    kChannelTangent = 7,
};

bool Has(const DynamicBatchVertexData& data, uint32_t available, int32_t channel)
{
    return data.channels.channels[channel].dimension != 0 && (available & (1u << channel)) != 0;
}

// Bytes a channel takes in the stream.
uint32_t ChannelBytes(const ChannelInfo& channel)
{
    static const uint8_t kFormatBytes[] = {4, 2, 1, 1, 4, 4}; // float, half, unorm8, snorm8, uint, sint
    const uint32_t component = channel.format < sizeof(kFormatBytes) ? kFormatBytes[channel.format] : 4;
    // Colours of 4 bytes are one word.
    return channel.format == 2 ? 4 : component * channel.dimension;
}

// The block of channels 2-6 copied unchanged: from the first present one to the end of the last.
bool CopyBlock(const DynamicBatchVertexData& data, uint32_t available, uint32_t& outStart, uint32_t& outBytes)
{
    uint32_t start = 0xFFFFFFFFu, end = 0;
    for (int32_t c = kChannelColor; c <= kChannelTexCoord3; ++c)
        if (Has(data, available, c))
        {
            const ChannelInfo& channel = data.channels.channels[c];
            start = std::min<uint32_t>(start, channel.offset);
            end = std::max<uint32_t>(end, channel.offset + ChannelBytes(channel));
        }
    if (start == 0xFFFFFFFFu)
        return false;
    outStart = start;
    outBytes = (end - start + 3) & ~3u;
    return true;
}
} // namespace

uint32_t BatchVertexLayout(const DynamicBatchVertexData& data, uint32_t available, VertexChannelsInfo& out)
{
    out = {};
    const ChannelInfo& position = data.channels.channels[kChannelPosition];
    out.channels[kChannelPosition] = {0, 0, position.format, 3};
    uint32_t offset = 12;
    if (Has(data, available, kChannelNormal))
    {
        out.channels[kChannelNormal] = {0, uint8_t(offset), 0, 3};
        offset += 12;
    }
    uint32_t blockStart = 0, blockBytes = 0;
    if (CopyBlock(data, available, blockStart, blockBytes))
    {
        for (int32_t c = kChannelColor; c <= kChannelTexCoord3; ++c)
            if (Has(data, available, c))
            {
                ChannelInfo channel = data.channels.channels[c];
                channel.stream = 0;
                channel.offset = uint8_t(offset + channel.offset - blockStart);
                out.channels[c] = channel;
            }
        offset += blockBytes;
    }
    if (Has(data, available, kChannelTangent))
    {
        out.channels[kChannelTangent] = {0, uint8_t(offset), 0, 4};
        offset += 16;
    }
    return offset;
}

uint32_t AppendBatchVertices(uint8_t* dst, const Matrix4x4f& matrix, const DynamicBatchVertexData& data,
                             uint32_t firstVertex, uint32_t vertexCount, uint32_t available, uint32_t transformFlags)
{
    const uint8_t* first = data.vertices + size_t(firstVertex) * data.stride;
    const uint32_t positionOffset = data.channels.channels[kChannelPosition].offset;
    const int32_t normalOffset = Has(data, available, kChannelNormal)
                                     ? int32_t(data.channels.channels[kChannelNormal].offset - positionOffset)
                                     : -1;
    const int32_t tangentOffset = Has(data, available, kChannelTangent)
                                      ? int32_t(data.channels.channels[kChannelTangent].offset - positionOffset)
                                      : -1;
    uint32_t blockStart = 0, blockBytes = 0;
    const uint8_t* copy = CopyBlock(data, available, blockStart, blockBytes) ? first + blockStart : nullptr;
    uint8_t* out = dst;
    // Only the normal-matrix choice is the caller's; fills are for layouts the batch does not use.
    TransformBatchVerticesStrided(out, matrix, vertexCount, first + positionOffset, normalOffset, tangentOffset,
                                  data.stride, copy, MakeBatchCopyWord(copy != nullptr ? blockBytes : 0, data.stride),
                                  transformFlags & kBatchInverseTransposeNormals);
    return vertexCount;
}

void AppendSpriteGeometry(uint8_t*& vertexWrite, uint16_t*& indexWrite, uint32_t channelMask, const Matrix4x4f& matrix,
                          const uint8_t* sourceVertices, uint32_t vertexCount, const uint16_t* sourceIndices,
                          uint32_t indexCount, ColorRGBA32 color, uint16_t indexOffset)
{
    const bool normal = (channelMask & (1u << kChannelNormal)) != 0;
    // Sprite vertices are 24, 36 or 52 bytes: a tangent only comes with a normal.
    const bool tangent = normal && (channelMask & (1u << kChannelTangent)) != 0;
    const float* m = matrix.m_Data;
    const float fillNormal[3] = {m[8], m[9], m[10]};
    const float fillTangent[4] = {m[0], m[1], m[2], 1.0f};
    const uint8_t rgba[4] = {color.r, color.g, color.b, color.a};
    uint8_t* out = vertexWrite;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const uint8_t* in = sourceVertices + size_t(i) * 20;
        float p[3];
        std::memcpy(p, in, 12);
        const float world[3] = {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                                m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                                m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
        std::memcpy(out, world, 12);
        out += 12;
        if (normal)
        {
            std::memcpy(out, fillNormal, 12);
            out += 12;
        }
        std::memcpy(out, rgba, 4);
        std::memcpy(out + 4, in + 12, 8);
        out += 12;
        if (tangent)
        {
            std::memcpy(out, fillTangent, 16);
            out += 16;
        }
    }
    vertexWrite = out;
    for (uint32_t i = 0; i < indexCount; ++i)
        indexWrite[i] = indexOffset != 0 ? uint16_t(sourceIndices[i] + indexOffset) : sourceIndices[i];
    indexWrite += indexCount;
}

void DynamicBatcher::Begin(GfxDevice& device, const uint32_t* channelMask, uint32_t availableChannels, uint32_t stride,
                           int32_t vertexFormat, uint32_t vertexCount, uint32_t indexCount, int32_t topology)
{
    m_StartTicks = GetMonotonicTicks();
    m_ChannelMask = channelMask != nullptr ? *channelMask : availableChannels;
    m_AvailableChannels = availableChannels;
    m_Stride = stride;
    m_VertexFormat = vertexFormat;
    m_VertexCount = vertexCount;
    m_Topology = topology;
    m_IndexCount = topology == kPrimitiveQuads ? (indexCount / 4) * 6 : indexCount;
    m_TotalVertices = m_TotalIndices = m_TotalMeshes = 0;
    m_Chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    m_HasLayout = false;
    m_Open = false;
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const uint32_t chunkTopology = topology == kPrimitiveQuads ? uint32_t(kPrimitiveTriangles) : uint32_t(topology);
    m_Open = vbo->GetChunk(stride, vertexCount, m_IndexCount, chunkTopology, &m_Chunk);
    m_VertexWrite = static_cast<uint8_t*>(m_Chunk.vertexData);
    m_IndexWrite = static_cast<uint16_t*>(m_Chunk.indexData);
}

void DynamicBatcher::AddMesh(const DynamicBatchMatrix& matrix, const DynamicBatchVertexData& vertices,
                             uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                             uint32_t transformFlags)
{
    if (!m_Open || vertices.vertices == nullptr || (indices == nullptr && indexCount != 0))
        return;
    VertexChannelsInfo layout;
    if (BatchVertexLayout(vertices, m_AvailableChannels, layout) != m_Stride)
    {
        LogErrorMessage("Dynamic batching: a mesh's vertex layout does not match the batch's vertex stride");
        return;
    }
    const bool quads = m_Topology == kPrimitiveQuads;
    const bool strip = m_Topology == kPrimitiveTriangleStrip;
    const uint32_t written =
        quads ? (indexCount / 4) * 6
              : indexCount + ((strip && m_TotalVertices != 0) ? 2 : 0) + (strip ? indexCount & 1 : 0);
    // The chunk holds what Begin asked for; a mesh beyond it would write past its end.
    if (uint64_t(m_TotalVertices) + vertexCount > m_VertexCount || uint64_t(m_TotalIndices) + written > m_IndexCount)
    {
        LogErrorMessage("Dynamic batching: a mesh does not fit the vertices and indices the batch was begun with");
        return;
    }
    if (!m_HasLayout)
    {
        m_Layout = layout;
        m_HasLayout = true;
    }
    uint32_t appended;
    if (quads)
    {
        dynamic_array<uint16_t> triangles(kMemTempAlloc);
        triangles.resize_uninitialized((indexCount / 4) * 6);
        for (uint32_t q = 0; q < indexCount / 4; ++q)
        {
            const uint16_t* c = indices + q * 4;
            const uint16_t t[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
            std::copy(t, t + 6, triangles.data() + q * 6);
        }
        appended = AppendBatchIndices(m_IndexWrite, triangles.data(), uint32_t(triangles.size()), firstVertex,
                                      m_TotalVertices, false);
    }
    else
        appended = AppendBatchIndices(m_IndexWrite, indices, indexCount, firstVertex, m_TotalVertices, strip);
    AppendBatchVertices(m_VertexWrite, matrix.objectToWorld, vertices, firstVertex, vertexCount, m_AvailableChannels,
                        transformFlags);
    m_IndexWrite += appended;
    m_VertexWrite += size_t(vertexCount) * m_Stride;
    m_TotalIndices += appended;
    m_TotalVertices += vertexCount;
    ++m_TotalMeshes;
}

void DynamicBatcher::End(GfxDevice& device, uint32_t transformType)
{
    if (!m_Open)
        return;
    DynamicVBO* vbo = device.GetDynamicVBO();
    vbo->ReleaseChunk(m_Chunk, m_TotalVertices, m_TotalIndices);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, transformType);
    if (m_HasLayout)
        vbo->DrawChunk(m_Chunk, m_ChannelMask, m_AvailableChannels, device.GetVertexDeclaration(m_Layout));
    m_Chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    stats.batches += 1;
    stats.batchedCalls += int32_t(m_TotalMeshes);
    stats.batchedTriangles += PrimitiveCountForIndices(m_Topology, int32_t(m_TotalIndices));
    stats.batchedVertices += int32_t(m_TotalVertices);
    stats.dynamicBatchingTicks += GetMonotonicTicks() - m_StartTicks;
    m_Open = false;
}
