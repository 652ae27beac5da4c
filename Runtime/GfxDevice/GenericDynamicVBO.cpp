#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Chunk records, shared by every GenericDynamicVBO as the handle ids are: one array per frame
// parity for handles that carry a frame, one for handles valid in every frame.
dynamic_array<DynamicVBOChunk> s_ChunksByParity[2] = {dynamic_array<DynamicVBOChunk>(kMemRenderer),
                                                      dynamic_array<DynamicVBOChunk>(kMemRenderer)};
dynamic_array<DynamicVBOChunk> s_NoFrameChunks(kMemRenderer);

dynamic_array<DynamicVBOChunk>& ChunkArrayOf(const DynamicVBOChunkHandle& handle)
{
    if ((handle.frame & DynamicVBO::kNoFrame) != 0)
        return s_NoFrameChunks;
    return s_ChunksByParity[handle.frame & 1];
}

uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t p = value - 1;
    p |= p >> 1;
    p |= p >> 2;
    p |= p >> 4;
    p |= p >> 8;
    p |= p >> 16;
    return p + 1;
}
} // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int32_t usage, uint32_t minVertexBytes, uint32_t minIndexBytes)
    : m_Device(device)
    , m_Usage(usage)
    , m_VertexBuffers(kMemGfxDevice)
    , m_IndexBuffers(kMemGfxDevice)
    , m_MinVertexBytes(minVertexBytes)
    , m_MinIndexBytes(minIndexBytes)
{
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
    for (dynamic_array<DynamicVBOChunk>* chunks : {&s_ChunksByParity[0], &s_ChunksByParity[1], &s_NoFrameChunks})
        if (chunks->capacity() < 64)
            chunks->reserve(64);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (GfxBuffer* buffer : m_VertexBuffers)
        m_Device.DeleteBuffer(buffer);
    for (GfxBuffer* buffer : m_IndexBuffers)
        m_Device.DeleteBuffer(buffer);
    for (dynamic_array<DynamicVBOChunk>* chunks : {&s_ChunksByParity[0], &s_ChunksByParity[1], &s_NoFrameChunks})
        chunks->clear_dealloc();
}

void GenericDynamicVBO::NewFrame(uint32_t previousFrameNumber)
{
    DynamicVBO::NewFrame(previousFrameNumber);
    s_ChunksByParity[previousFrameNumber & 1].clear();
    s_NoFrameChunks.clear();
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = 0;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = 0;
    m_VertexWritePos = 0;
    m_IndexWritePos = 0;
}

DynamicVBOChunk* GenericDynamicVBO::GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.handle == kInvalidId)
        return nullptr;
    dynamic_array<DynamicVBOChunk>& chunks = ChunkArrayOf(handle);
    if (handle.handle >= chunks.size())
    {
        if (!create)
            return nullptr;
        const DynamicVBOChunk fresh = {false, 0, 0, 0, 0xFFFFFFFFu, nullptr, nullptr, 0, 0};
        chunks.resize_initialized(size_t(handle.handle) + 1, fresh);
    }
    return &chunks[handle.handle];
}

void* GenericDynamicVBO::GetMemory(bool index, uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunk* chunk = GetChunkInfo(handle, false);
    if (chunk == nullptr)
        return nullptr;
    dynamic_array<GfxBuffer*>& buffers = index ? m_IndexBuffers : m_VertexBuffers;
    int32_t& current = index ? m_CurrentIndexBuffer : m_CurrentVertexBuffer;
    uint32_t& position = index ? m_IndexWritePos : m_VertexWritePos;
    const uint32_t minimum = index ? m_MinIndexBytes : m_MinVertexBytes;

    if (m_Usage != 2)
    {
        ++current;
        position = 0;
    }
    else if (current == -1)
        current = 0;
    else
    {
        const uint32_t stride = chunk->vertexStride;
        if (stride != 0)
            position = uint32_t((uint64_t(position) + stride - 1) / stride * stride);
        if (uint64_t(position) + bytes >= buffers[current]->GetBufferSize())
        {
            ++current;
            position = 0;
        }
    }
    if (uint32_t(current) >= buffers.size())
    {
        GfxBuffer* created = index ? m_Device.CreateIndexBuffer() : m_Device.CreateVertexBuffer();
        if (created == nullptr)
        {
            --current;
            return nullptr;
        }
        buffers.push_back(created);
    }
    GfxBuffer* buffer = buffers[current];
    const uint32_t needed = std::max(bytes, minimum);
    uint32_t newSize = 0;
    if (m_Usage == 2)
    {
        if (buffer->GetBufferSize() < needed)
            newSize = needed > 0x80000000u ? needed : NextPowerOfTwo(needed);
    }
    else if (buffer->GetBufferSize() != needed)
        newSize = needed;
    if (newSize != 0)
        m_Device.UpdateBuffer(buffer, m_Usage, 1, newSize, nullptr, 0);
    if (buffer->GetBufferSize() < needed)
        return nullptr;
    if (index)
        chunk->indexBuffer = buffer;
    else
        chunk->vertexBuffer = buffer;
    return m_Device.BeginBufferWrite(buffer, position, bytes);
}

void* GenericDynamicVBO::GetVertexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    return GetMemory(false, bytes, handle);
}

void* GenericDynamicVBO::GetIndexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    return GetMemory(true, bytes, handle);
}

void GenericDynamicVBO::ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount,
                                             uint32_t indexCount)
{
    DynamicVBOChunk* chunk = GetChunkInfo(handle, false);
    if (chunk == nullptr)
        return;
    const uint32_t vertexBytes = chunk->vertexStride * vertexCount;
    const uint32_t indexBytes = indexCount * 2;
    chunk->vertexByteOffset = m_VertexWritePos;
    m_VertexWritePos += vertexBytes;
    chunk->indexByteOffset = m_IndexWritePos;
    m_IndexWritePos += indexBytes;
    if (chunk->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(chunk->vertexBuffer, vertexBytes);
    if (chunk->indexBuffer != nullptr)
        m_Device.EndBufferWrite(chunk->indexBuffer, indexBytes);
}

void GenericDynamicVBO::DrawChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t wantedChannels,
                                          uint32_t availableChannels, VertexDeclaration* declaration,
                                          const DrawBuffersRange* ranges, uint32_t rangeCount, uint32_t stride)
{
    const DynamicVBOChunk* chunk = GetChunkInfo(handle, false);
    if (chunk == nullptr || chunk->vertexBuffer == nullptr || stride == 0 || rangeCount == 0)
        return;
    GfxBuffer* indexBuffer = chunk->hasIndices ? chunk->indexBuffer : nullptr;
    if (chunk->hasIndices && indexBuffer == nullptr)
        return;
    const VertexStreamSource stream = {chunk->vertexBuffer, stride};
    dynamic_array<DrawBuffersRange> rebased(kMemTempAlloc);
    rebased.assign(ranges, ranges + rangeCount);
    for (DrawBuffersRange& range : rebased)
    {
        // Byte offsets round up to whole vertices of the draw's stride.
        if (indexBuffer != nullptr)
        {
            range.firstIndexByte += chunk->indexByteOffset;
            range.baseVertex = (stride - 1 + chunk->vertexByteOffset + range.baseVertex) / stride;
        }
        else
            range.firstVertex = (stride - 1 + chunk->vertexByteOffset + range.firstVertex) / stride;
    }
    m_Device.DrawBuffers(indexBuffer, &stream, 1, rebased.data(), int32_t(rangeCount), declaration);
}
