// The stored form of a mesh (version 8): sub-meshes, blend shapes, bind poses, bone name hashes,
// flags, then either the plain index buffer, bone weights and vertex data, or (compression 1-3,
// except in-memory clones) those three empty and the packed "m_CompressedMesh"; bounds, usage
// flags and the two baked collision arrays close it. The type-tree read also converts version-1
// sub-meshes ("isTriStrip") and version-5 meshes (six vertex arrays instead of "m_VertexData").
//
// Format changes: version 8 is the only one this engine writes; 5 and older are read only.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
// Copies as many elements as both the array and the vertex count allow into the channel.
template<class T>
void CopyIntoChannel(VertexData& vertices, int32_t channel, const dynamic_array<T>& values)
{
    ChannelIterator it = vertices.GetChannelIterator(channel, 0);
    if (it.pointer == nullptr)
        return;
    const uint32_t elementSize =
        GetVertexFormatSize(vertices.GetChannel(channel).format) * vertices.GetChannel(channel).dimension;
    const size_t count = std::min<size_t>(values.size(), vertices.GetVertexCount());
    for (size_t i = 0; i < count; ++i)
        std::memcpy(it.pointer + i * it.stride, &values[i], std::min<size_t>(sizeof(T), elementSize));
}
} // namespace

template<class TransferFunction>
void Mesh::TransferVersion5Vertices(TransferFunction& transfer)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices", kHideInEditorMask);
    transfer.Transfer(uv, "m_UV", kHideInEditorMask);
    transfer.Transfer(uv1, "m_UV1", kHideInEditorMask);
    transfer.Transfer(tangents, "m_Tangents", kHideInEditorMask);
    transfer.Transfer(normals, "m_Normals", kHideInEditorMask);
    transfer.Transfer(colors, "m_Colors", kHideInEditorMask);
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(vertices.size(), kMeshMaxVertexCount + 1));
    uint32_t channels = 0;
    if (count != 0)
        channels |= 1u << kShaderChannelVertex;
    if (!normals.empty())
        channels |= 1u << kShaderChannelNormal;
    if (!colors.empty())
        channels |= 1u << kShaderChannelColor;
    if (!uv.empty())
        channels |= 1u << kShaderChannelTexCoord0;
    if (!uv1.empty())
        channels |= 1u << kShaderChannelTexCoord1;
    if (!tangents.empty())
        channels |= 1u << kShaderChannelTangent;
    VertexData& data = m_SharedMeshData->m_VertexData;
    if (data.GetVertexCount() != count || data.GetChannelMask() != channels)
    {
        data.Resize(count, channels & ~data.GetChannelMask(), ~channels, GetStreamsLayout(), kDefaultChannelFormats);
        if (!m_SharedMeshData->m_Skin.empty())
        {
            BoneInfluence zero = {};
            m_SharedMeshData->m_Skin.resize_initialized(count, zero);
        }
    }
    CopyIntoChannel(data, kShaderChannelVertex, vertices);
    CopyIntoChannel(data, kShaderChannelNormal, normals);
    CopyIntoChannel(data, kShaderChannelColor, colors);
    CopyIntoChannel(data, kShaderChannelTexCoord0, uv);
    CopyIntoChannel(data, kShaderChannelTexCoord1, uv1);
    CopyIntoChannel(data, kShaderChannelTangent, tangents);
}

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return; // a mesh holds no object references
    else
    {
        UnshareMeshData();
        const bool swizzled = (m_StateFlags & kMeshColorsInDeviceOrder) != 0;
        if (swizzled)
            UnswizzleColors(true);

        SharedMeshData& data = *m_SharedMeshData;
        transfer.Transfer(data.m_SubMeshes, "m_SubMeshes", kHideInEditorMask);
        transfer.Transfer(m_Shapes, "m_Shapes", kHideInEditorMask);
        transfer.Transfer(data.m_BindPose, "m_BindPose", kHideInEditorMask);
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kHideInEditorMask);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kHideInEditorMask);
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHideInEditorMask);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kHideInEditorMask);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kHideInEditorMask);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kHideInEditorMask);
        transfer.Align();

        const bool compressed = m_MeshCompression != 0 && (transfer.GetFlags() & kIgnoreHierarchyLinks) == 0;
        if (!compressed)
        {
            transfer.Transfer(data.m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
            transfer.Align();
            if constexpr (TransferFunction::IsReading())
                if (transfer.ConvertEndianess() && transfer.DidReadLastProperty())
                    SwapIndexBytes();
            transfer.Transfer(data.m_Skin, "m_Skin", kHideInEditorMask);
            bool readVersion5 = false;
            if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
                if (transfer.IsVersionSmallerOrEqual(5))
                {
                    TransferVersion5Vertices(transfer);
                    readVersion5 = true;
                }
            if (!readVersion5)
            {
                transfer.Transfer(data.m_VertexData, "m_VertexData", kHideInEditorMask);
                if constexpr (TransferFunction::IsReading())
                    if (transfer.ConvertEndianess() && transfer.DidReadLastProperty())
                        data.m_VertexData.SwapEndianess();
            }
        }
        else
        {
            dynamic_array<uint8_t> indexBuffer(kMemTempAlloc);
            dynamic_array<BoneInfluence> skin(kMemTempAlloc);
            VertexData vertexData;
            transfer.Transfer(indexBuffer, "m_IndexBuffer", kHideInEditorMask);
            transfer.Align();
            transfer.Transfer(skin, "m_Skin", kHideInEditorMask);
            transfer.Transfer(vertexData, "m_VertexData", kHideInEditorMask);
        }
        transfer.Align();

        CompressedMesh packed;
        if constexpr (!TransferFunction::IsReading())
            if (compressed)
                packed.Compress(*this, m_MeshCompression);
        transfer.Transfer(packed, "m_CompressedMesh", kHideInEditorMask);
        bool rejected = false;
        if constexpr (TransferFunction::IsReading())
            if (compressed && transfer.DidReadLastProperty())
                rejected = !packed.Decompress(*this);

        if (swizzled)
            SwizzleColorsIfNeeded(true);
        // Without a stored colour channel there is nothing in device order to remember.
        if (swizzled && !(m_StateFlags & kMeshColorsInDeviceOrder) && GetVertexData().HasChannel(kShaderChannelColor) &&
            GetVertexData().GetChannel(kShaderChannelColor).format == kChannelFormatUNorm8)
            m_StateFlags |= kMeshColorsInDeviceOrder;

        transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHideInEditorMask);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHideInEditorMask);
        // Cooked collision meshes belong to the physics module: written empty, and handed to it as
        // the shared kit meshes when a stored file carries them.
        dynamic_array<uint8_t> bakedConvex(kMemTempAlloc), bakedTriangles(kMemTempAlloc);
        transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh", kHideInEditorMask);
        transfer.Align();

        if constexpr (TransferFunction::IsReading())
        {
            const char* reason = nullptr;
            if (!rejected && !ValidateLoadedData(&reason))
                RejectDamagedData(reason);
            else if (!rejected)
                ClampUnweightedBones();
            // Stored cooked collision data becomes the mesh's shared kit meshes.
            if (IPhysics* physics = GetPhysicsModuleInterface(); physics != nullptr && !rejected)
            {
                if (!bakedConvex.empty())
                {
                    ReleasePhysicsData();
                    m_PhysicsShapeCache.convexData = physics->CreateKitMeshFromBytes(
                        true, bakedConvex.data(), static_cast<uint32_t>(bakedConvex.size()));
                }
                if (!bakedTriangles.empty())
                {
                    if (m_PhysicsShapeCache.triangleData != nullptr)
                        physics->ReleaseTriangleMesh(m_PhysicsShapeCache.triangleData);
                    m_PhysicsShapeCache.triangleData = physics->CreateKitMeshFromBytes(
                        false, bakedTriangles.data(), static_cast<uint32_t>(bakedTriangles.size()));
                }
            }
            ClearSkinCache();
            m_StateFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Mesh)
