#include "Runtime/Meshes/Renderers/MeshDrawing.h"

#include <algorithm>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
enum : uint32_t
{
    kDynamicGeometryStride = 24,
    kDynamicGeometryChannels =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0),
    kStackRanges = 100,
};

bool TessellationBound(GfxDevice& device)
{
    return device.IsShaderActive(4) || device.IsShaderActive(5);
}

// Position, colour and first texture coordinates in their default formats: the layout the line
// and trail renderers write.
VertexDeclaration* DynamicGeometryDeclaration()
{
    VertexChannelsLayout layout = {};
    BuildVertexChannelsLayout(kDynamicGeometryChannels, kDefaultChannelFormats, layout);
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
    return format != nullptr ? format->GetVertexFormat(kDynamicGeometryChannels, nullptr) : nullptr;
}

void SetIdentityWorld(GfxDevice& device)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
}

void SetNodeProperties(GfxDevice& device, const RenderNode& node)
{
    if (node.rendererData.m_CustomProperties != nullptr)
        device.SetShaderPropertiesShared(*node.rendererData.m_CustomProperties);
}
} // namespace

void DrawMeshWithBuffers(const MeshBuffers& buffers, const Mesh& mesh, const MeshDrawPassState& pass, int32_t subMesh)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const int32_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return;
    const uint32_t last = uint32_t(count - 1);
    const int32_t index = int32_t(std::min(last, static_cast<uint32_t>(subMesh)));
    const SubMeshDrawParameters p = mesh.GetSubMeshDrawParameters(index, TessellationBound(device));
    if (p.indexCount == 0)
        return;
    const DrawBuffersRange range = {p.topology, p.firstByte, p.indexCount, 0, p.firstVertex, p.vertexCount, 1};
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration);
}

void DrawMesh(const MeshDrawPassState& pass, Mesh& mesh, int32_t subMesh)
{
    MeshBuffers buffers;
    mesh.GetMeshBuffers(buffers, pass.channels, nullptr, false);
    if (buffers.indexBuffer != nullptr)
        DrawMeshWithBuffers(buffers, mesh, pass, subMesh);
}

void DrawMeshForGUI(const MeshDrawPassState& pass, Mesh& mesh)
{
    DrawMesh(pass, mesh, 0);
}

void DrawMeshWithMatrix(const MeshDrawPassState& pass, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMesh,
                        uint32_t transformType)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f saved = device.GetWorldMatrix();
    device.SetWorldMatrixAndType(matrix, transformType);
    if (subMesh >= 0)
        DrawMesh(pass, mesh, subMesh);
    else
        for (int32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMesh(pass, mesh, i);
    device.SetWorldMatrix(saved);
}

void DrawMeshNow(const MeshDrawPassState& pass, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
                 int32_t subMesh)
{
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    DrawMeshWithMatrix(pass, mesh, matrix, subMesh, 0);
}

void DrawDynamicGeometryRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* passState, int32_t)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto* data = static_cast<const DynamicGeometryNodeData*>(node.kindData);
    if (data == nullptr || !IsGfxDevice() || GetGfxDevice().GetDynamicVBO() == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    SetIdentityWorld(device);
    SetNodeProperties(device, node);
    const uint32_t wanted =
        passState != nullptr ? static_cast<const MeshDrawPassState*>(passState)->channels : kDynamicGeometryChannels;
    const DynamicVBODrawRange range = {kDynamicGeometryStride, data->firstVertexByte, data->vertexCount, 0, 0};
    device.GetDynamicVBO()->DrawChunk(data->chunk, wanted, kDynamicGeometryChannels, DynamicGeometryDeclaration(),
                                      &range, 1);
}

void DrawDynamicGeometryRenderNodesBatched(const RenderNodeQueue& queue, const void* items, uint32_t count,
                                           void* passState)
{
    if (count == 0 || items == nullptr || !IsGfxDevice() || GetGfxDevice().GetDynamicVBO() == nullptr)
        return;
    const auto* indices = static_cast<const uint32_t*>(items);
    const auto* first = static_cast<const DynamicGeometryNodeData*>(queue.GetNode(indices[0]).kindData);
    if (first == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    SetIdentityWorld(device);
    DynamicVBODrawRange stackRanges[kStackRanges];
    dynamic_array<DynamicVBODrawRange> heapRanges(kMemTempAlloc);
    DynamicVBODrawRange* ranges = stackRanges;
    if (count >= kStackRanges)
    {
        heapRanges.resize_uninitialized(count);
        ranges = heapRanges.data();
    }
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(indices[i]);
        const auto* data = static_cast<const DynamicGeometryNodeData*>(node.kindData);
        SetNodeProperties(device, node);
        if (data != nullptr)
            ranges[used++] = {kDynamicGeometryStride, data->firstVertexByte, data->vertexCount, 0, 0};
    }
    const uint32_t wanted =
        passState != nullptr ? static_cast<const MeshDrawPassState*>(passState)->channels : kDynamicGeometryChannels;
    device.GetDynamicVBO()->DrawChunk(first->chunk, wanted, kDynamicGeometryChannels, DynamicGeometryDeclaration(),
                                      ranges, used);
}
