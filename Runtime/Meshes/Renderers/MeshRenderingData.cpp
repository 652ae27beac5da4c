#include "Runtime/Meshes/Renderers/MeshRenderingData.h"

#include <algorithm>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
enum
{
    kHullStage = 4,
    kDomainStage = 5,
};

template<class T>
T* Retain(T* object)
{
    if (object != nullptr)
        object->AddRef();
    return object;
}

template<class T>
void Drop(T*& object, MemLabelIdentifier label)
{
    if (object != nullptr)
        object->Release(label);
    object = nullptr;
}
} // namespace

void CaptureMeshRenderingData(MeshRenderingData& data, Mesh& mesh, Mesh* additionalStreams, int32_t rendererInstanceID,
                              SharedGeometryBuffer* stream0Replacement, SharedGeometryBuffer* extraStreamSource)
{
    data.sharedMeshData = Retain(&mesh.GetSharedMeshData());
    data.renderingData = Retain(&mesh.GetRenderingData());
    data.additionalSharedMeshData =
        additionalStreams != nullptr ? Retain(&additionalStreams->GetSharedMeshData()) : nullptr;
    data.additionalRenderingData =
        additionalStreams != nullptr ? Retain(&additionalStreams->GetRenderingData()) : nullptr;
    data.rendererInstanceID = rendererInstanceID;
    data.stream0Replacement = Retain(stream0Replacement);
    data.extraStreamSource = Retain(extraStreamSource);
}

void ReleaseMeshRenderingData(MeshRenderingData& data)
{
    Drop(data.sharedMeshData, kMemVertexData);
    Drop(data.additionalSharedMeshData, kMemVertexData);
    Drop(data.renderingData, kMemVertexData);
    Drop(data.additionalRenderingData, kMemVertexData);
    Drop(data.stream0Replacement, kMemGeometry);
    Drop(data.extraStreamSource, kMemGeometry);
}

bool GatherMeshBuffers(const MeshRenderingData& data, uint32_t wantedChannels, MeshBuffers& buffers, uint32_t mode,
                       bool appendExtraStream)
{
    const SharedMeshRenderingData* rendering = data.renderingData;
    const uint32_t vertexCount =
        data.sharedMeshData != nullptr ? data.sharedMeshData->m_VertexData.GetVertexCount() : 0;
    if (rendering == nullptr || rendering->m_VertexFormat == nullptr || vertexCount == 0)
    {
        buffers = MeshBuffers();
        return false;
    }
    if (mode == 0)
    {
        buffers.indexBuffer = rendering->m_IndexBuffer;
        buffers.streamCount = 0;
    }
    for (int s = 0; s < 4 && buffers.streamCount < 4 && rendering->m_VertexStreams[s].buffer != nullptr; ++s)
        buffers.streams[buffers.streamCount++] = {rendering->m_VertexStreams[s].buffer,
                                                  rendering->m_VertexStreams[s].stride};
    if (data.stream0Replacement != nullptr)
    {
        buffers.streams[0].buffer = data.stream0Replacement->GetBuffer();
        buffers.streamCount = std::max(buffers.streamCount, 1);
    }
    uint32_t available = data.sharedMeshData->m_VertexData.GetChannelMask();
    const MeshVertexFormat* extraFormat = nullptr;
    if (const SharedMeshRenderingData* extra = data.additionalRenderingData)
    {
        int appended = 0;
        for (int s = 0; s < 4 && buffers.streamCount < 4 && extra->m_VertexStreams[s].buffer != nullptr;
             ++s, ++appended)
            buffers.streams[buffers.streamCount++] = {extra->m_VertexStreams[s].buffer,
                                                      extra->m_VertexStreams[s].stride};
        if (appended > 0)
        {
            if (data.additionalSharedMeshData != nullptr)
                available |= data.additionalSharedMeshData->m_VertexData.GetChannelMask();
            extraFormat = extra->m_VertexFormat;
        }
    }
    if (appendExtraStream && data.extraStreamSource != nullptr && buffers.streamCount <= 3)
    {
        buffers.streams[buffers.streamCount++] = {data.extraStreamSource->GetBuffer(), buffers.streams[0].stride};
        wantedChannels |= 1u << kShaderChannelNormal;
        available |= 1u << kShaderChannelNormal;
        extraFormat = g_NormalsVertexFormat.format;
    }
    if ((mode & 1) == 0)
    {
        if (IsGfxDevice())
            AddDefaultStreamsToMeshBuffers(GetGfxDevice(), buffers, vertexCount, wantedChannels, available);
        buffers.vertexDeclaration = rendering->m_VertexFormat->GetVertexFormat(wantedChannels, extraFormat);
    }
    return buffers.indexBuffer != nullptr || buffers.streamCount != 0;
}

bool GetSubMeshDrawRange(const MeshRenderingData& data, uint32_t wantedChannels, int32_t subMesh, MeshBuffers& buffers,
                         SubMeshDrawRange& range, uint32_t mode)
{
    if (!GatherMeshBuffers(data, wantedChannels, buffers, mode, false))
        return false;
    const dynamic_array<SubMesh>& subMeshes = data.sharedMeshData->m_SubMeshes;
    // A mesh without sub-meshes has nothing to index: an empty triangle range.
    if (subMeshes.empty())
    {
        range = SubMeshDrawRange{kPrimitiveTriangles, 0, 0, 0, 0, 0, 0};
        return true;
    }
    const uint32_t last = static_cast<uint32_t>(subMeshes.size()) - 1;
    const SubMesh& s = subMeshes[std::min(last, static_cast<uint32_t>(subMesh))];
    bool tessellation = false;
    if (IsGfxDevice())
        tessellation = GetGfxDevice().IsShaderActive(kHullStage) || GetGfxDevice().IsShaderActive(kDomainStage);
    int32_t topology = s.topology;
    uint32_t firstByte = s.firstByte;
    uint32_t indexCount = s.indexCount;
    if ((tessellation && topology == kPrimitiveTriangleStrip) || (!tessellation && topology == kPrimitiveQuads))
    {
        topology = kPrimitiveTriangles;
        firstByte = s.trianglesFirstByte;
        indexCount = s.trianglesIndexCount;
    }
    range = SubMeshDrawRange{topology, firstByte, indexCount, 0, s.firstVertex, s.vertexCount, 0};
    return true;
}

void DrawMeshRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* passState, int32_t subMesh)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto* data = static_cast<const MeshRenderingData*>(node.kindData);
    if (data == nullptr || !IsGfxDevice())
        return;
    uint32_t channels = data->sharedMeshData != nullptr ? data->sharedMeshData->m_VertexData.GetChannelMask() : 0;
    if (passState != nullptr)
        channels = static_cast<const MeshDrawPassState*>(passState)->channels;
    SubMeshDrawRange range = {-1, 0, 0, 0, 0, 0, 0};
    MeshBuffers buffers;
    if (!GetSubMeshDrawRange(*data, channels, subMesh, buffers, range, 0))
        return;
    GfxDevice& device = GetGfxDevice();
    if (node.rendererData.m_CustomProperties != nullptr)
        device.SetShaderPropertiesShared(*node.rendererData.m_CustomProperties);
    const DrawBuffersRange draw = {
        range.topology, range.firstIndexByte, range.indexCount, 0, range.firstVertex, range.vertexCount, 1};
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &draw, 1, buffers.vertexDeclaration);
}

void ReleaseMeshRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (node.kindData != nullptr)
        ReleaseMeshRenderingData(*static_cast<MeshRenderingData*>(node.kindData));
    node.kindData = nullptr;
}
