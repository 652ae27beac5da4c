#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"

DynamicVBO* ThreadedDynamicVBO::RealVBO() const
{
    GfxDevice* real = m_Client.GetRealDevice();
    return real != nullptr ? real->GetDynamicVBO() : nullptr;
}

bool ThreadedDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                                  DynamicVBOChunkHandle* handle)
{
    if (!m_Client.IsRecordingIntoStream())
    {
        DynamicVBO* real = RealVBO();
        if (real == nullptr)
        {
            handle->vertexData = handle->indexData = nullptr;
            return false;
        }
        return real->GetChunk(vertexStride, vertexCount, indexCount, topology, handle);
    }
    m_Stride = vertexStride;
    m_Topology = topology;
    *handle = NewChunkHandle();
    m_Vertices.resize(static_cast<size_t>(vertexStride) * vertexCount);
    m_Indices.resize(indexCount);
    handle->vertexData = vertexCount != 0 ? m_Vertices.data() : nullptr;
    handle->indexData = indexCount != 0 ? m_Indices.data() : nullptr;
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(const DynamicVBOChunkHandle& handle, uint32_t actualVertexCount,
                                      uint32_t actualIndexCount)
{
    if (!m_Client.IsRecordingIntoStream())
    {
        if (DynamicVBO* real = RealVBO())
            real->ReleaseChunk(handle, actualVertexCount, actualIndexCount);
        return;
    }
    // The counts are the caller's word: never stream more than the scratch memory holds.
    const uint32_t reservedVertices = m_Stride != 0 ? static_cast<uint32_t>(m_Vertices.size() / m_Stride) : 0;
    const uint32_t reservedIndices = static_cast<uint32_t>(m_Indices.size());
    if (actualVertexCount > reservedVertices || actualIndexCount > reservedIndices)
    {
        LogErrorMessage(FormatString("A dynamic chunk was released with %u vertices and %u indices, more than the "
                                     "chunk reserved (%u and %u); the rest is not drawn.",
                                     actualVertexCount, actualIndexCount, reservedVertices, reservedIndices));
        actualVertexCount = std::min(actualVertexCount, reservedVertices);
        actualIndexCount = std::min(actualIndexCount, reservedIndices);
    }
    m_LastVertexCount = actualVertexCount;
    m_LastIndexCount = actualIndexCount;
    // Nothing to draw: a chunk without vertices, or one that asked for indices and got none.
    const bool empty = actualVertexCount == 0 || (actualIndexCount == 0 && !m_Indices.empty());
    if (!empty)
    {
        GfxCmdDynamicChunkBlock block = {m_Stride, actualVertexCount, actualIndexCount, m_Topology, handle};
        CommandStreamBuffer& stream = m_Client.BeginStreamCommand(kGfxCmdDynamicVBOChunk);
        stream.WriteValueType(block, 8);
        stream.WriteStreamingData(m_Vertices.data(), actualVertexCount * m_Stride, 4, kGfxStreamChunkSize);
        if (actualIndexCount != 0)
            stream.WriteStreamingData(m_Indices.data(), actualIndexCount * 2, 4, kGfxStreamChunkSize);
        stream.WriteSubmitData();
    }
    m_Vertices = std::vector<uint8_t>();
    m_Indices = std::vector<uint16_t>();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t wantedChannels,
                                   uint32_t availableChannels, VertexDeclaration* declaration,
                                   const DynamicVBODrawRange* ranges, uint32_t rangeCount)
{
    if (!m_Client.IsRecordingIntoStream())
    {
        if (DynamicVBO* real = RealVBO())
            real->DrawChunk(handle, wantedChannels, availableChannels,
                            ResolveVertexDeclaration(*m_Client.GetRealDevice(), declaration), ranges, rangeCount);
        return;
    }
    m_Client.BeforeDrawCall();
    if (ranges == nullptr)
        rangeCount = 0;
    const uint32_t firstVertexCount = rangeCount == 0 ? m_LastVertexCount : ranges[0].vertexCount;
    if (firstVertexCount == 0)
        return;
    GfxCmdDynamicDrawBlock block = {wantedChannels, availableChannels, declaration, handle, rangeCount, 0};
    CommandStreamBuffer& stream = m_Client.BeginStreamCommand(kGfxCmdDynamicVBODraw);
    stream.WriteValueType(block, 8);
    void* target = stream.GetWriteDataPointer(rangeCount * static_cast<uint32_t>(sizeof(DynamicVBODrawRange)), 4);
    if (rangeCount != 0)
        std::memcpy(target, ranges, rangeCount * sizeof(DynamicVBODrawRange));
    stream.WriteSubmitData();
}
