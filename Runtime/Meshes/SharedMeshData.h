#pragma once
// The two reference-counted blocks of a mesh. SharedMeshData holds the CPU geometry (vertices,
// 16-bit indices, sub-meshes, bind poses, bone weights and two derived skin forms);
// SharedMeshRenderingData holds the device buffers made from it. Both are shared copy-on-write
// between a mesh, its copies, render nodes, skinning jobs and uploads in flight: a writer makes
// the block its own first (Mesh::UnshareMeshData), so a holder never sees it change.
//
//     SharedMeshData* data = mesh.AcquireSharedMeshData();     // one more reference
//     const uint16_t* indices = data->GetIndexData();
//     data->Release(kMemVertexData);                           // each holder once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialize/SerializeUtility.h"

class GfxBuffer;
class MeshVertexFormat;

// The device's topology codes (kPrimitiveTriangles 0 ... kPrimitivePoints 5) name a sub-mesh's topology.
typedef GfxPrimitiveType PrimitiveTopology;

// Meshes hold at most this many vertices; indices are 16-bit.
constexpr uint32_t kMeshMaxVertexCount = 65535;

struct SubMesh
{
    DECLARE_SERIALIZE_NO_PPTR(SubMesh)

    uint32_t trianglesFirstByte = 0;  // the triangle-list copy of a strip or quad sub-mesh (upload)
    uint32_t trianglesIndexCount = 0; // its index count
    AABB localAABB = AABB::zero();
    uint32_t firstByte = 0;  // of the first index in the index buffer (even)
    uint32_t indexCount = 0; // 16-bit indices
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0; // largest used index - firstVertex + 1
};

// Four influences per vertex; identical in memory and in files.
struct BoneInfluence
{
    static const char* GetTypeString() { return "BoneInfluence"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(boneIndex[0], "boneIndex[0]");
        transfer.Transfer(boneIndex[1], "boneIndex[1]");
        transfer.Transfer(boneIndex[2], "boneIndex[2]");
        transfer.Transfer(boneIndex[3], "boneIndex[3]");
    }

    float weight[4];
    int32_t boneIndex[4];
};

struct TwoBoneInfluence
{
    float weight0;
    float weight1;
    int32_t boneIndex0;
    int32_t boneIndex1;
};

// Primitives of an index count n: triangles n/3, strip n-2, quads (n/4)*2, lines n/2, line strip
// n-1, points n (strips and line strips too short for one primitive count 0).
uint32_t GetPrimitiveCount(int32_t topology, uint32_t indexCount);

class SharedMeshData : public ThreadSharedObject
{
public:
    explicit SharedMeshData(MemLabelIdentifier label);
    SharedMeshData(MemLabelIdentifier label, const SharedMeshData& other);
    ~SharedMeshData() override;

    uint16_t* GetIndexData() { return reinterpret_cast<uint16_t*>(m_IndexBuffer.data()); }
    const uint16_t* GetIndexData() const { return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data()); }
    uint32_t GetIndexCount() const { return static_cast<uint32_t>(m_IndexBuffer.size() / 2); }
    // The skin form for 4, 2 or 1 bones per vertex (derived forms filled on first request); null
    // for an empty skin or another count.
    const void* GetSkinData(int32_t bonesPerVertex);
    void ClearDerivedSkin();

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<TwoBoneInfluence> m_TwoBoneSkin;
    dynamic_array<int32_t> m_OneBoneSkin;
};

class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    SharedMeshRenderingData();
    // Holds the same handles as the other (copy-on-write of the record; buffers are shared).
    explicit SharedMeshRenderingData(const SharedMeshRenderingData& other);

    void ReleaseIndexBuffer();
    void ReleaseVertexStream(int32_t stream);
    void CreateIndexBuffer();
    void ReleaseAll();

    struct Stream
    {
        GfxBuffer* buffer;
        uint32_t stride;
    };
    GfxBuffer* m_IndexBuffer;
    Stream m_VertexStreams[4];
    MeshVertexFormat* m_VertexFormat;
};
