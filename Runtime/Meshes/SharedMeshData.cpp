#include "Runtime/Meshes/SharedMeshData.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/SerializeTransfer.h"

uint32_t GetPrimitiveCount(int32_t topology, uint32_t n)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return n / 3;
        case kPrimitiveTriangleStrip: return n > 2 ? n - 2 : 0;
        case kPrimitiveQuads: return (n / 4) * 2;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n > 1 ? n - 1 : 0;
        case kPrimitivePoints: return n;
    }
    return 0;
}

template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(firstByte);
    TRANSFER(indexCount);
    TRANSFER(topology);
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        // Version 1 stored whether the sub-mesh is a strip instead of its topology.
        if (transfer.IsOldVersion(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            topology =
                (transfer.DidReadLastProperty() && isTriStrip != 0) ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
    }
    TRANSFER(firstVertex);
    TRANSFER(vertexCount);
    transfer.Transfer(localAABB, "localAABB");
}

INSTANTIATE_TEMPLATE_TRANSFER(SubMesh)

// ---- SharedMeshData ------------------------------------------------------------------------

SharedMeshData::SharedMeshData(MemLabelIdentifier)
    : m_IndexBuffer(kMemVertexData)
    , m_SubMeshes(kMemGeometry)
    , m_BindPose(kMemGeometry)
    , m_Skin(kMemVertexData)
    , m_TwoBoneSkin(kMemVertexData)
    , m_OneBoneSkin(kMemVertexData)
{
    m_SubMeshes.push_back(SubMesh());
}

SharedMeshData::SharedMeshData(MemLabelIdentifier label, const SharedMeshData& other)
    : m_VertexData(other.m_VertexData)
    , m_IndexBuffer(other.m_IndexBuffer)
    , m_SubMeshes(other.m_SubMeshes)
    , m_BindPose(other.m_BindPose)
    , m_Skin(other.m_Skin)
    , m_TwoBoneSkin(other.m_TwoBoneSkin)
    , m_OneBoneSkin(other.m_OneBoneSkin)
{
}

SharedMeshData::~SharedMeshData()
{
}

void SharedMeshData::ClearDerivedSkin()
{
    m_TwoBoneSkin.clear_dealloc();
    m_OneBoneSkin.clear_dealloc();
}

const void* SharedMeshData::GetSkinData(int32_t bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
        case 4: return m_Skin.data();
        case 2:
            if (m_TwoBoneSkin.empty())
            {
                m_TwoBoneSkin.resize_uninitialized(m_Skin.size());
                for (size_t i = 0; i < m_Skin.size(); ++i)
                {
                    const BoneInfluence& b = m_Skin[i];
                    const float sum = b.weight[0] + b.weight[1];
                    m_TwoBoneSkin[i] = {b.weight[0] / sum, b.weight[1] / sum, b.boneIndex[0], b.boneIndex[1]};
                }
            }
            return m_TwoBoneSkin.data();
        case 1:
            if (m_OneBoneSkin.empty())
            {
                m_OneBoneSkin.resize_uninitialized(m_Skin.size());
                for (size_t i = 0; i < m_Skin.size(); ++i)
                    m_OneBoneSkin[i] = m_Skin[i].boneIndex[0];
            }
            return m_OneBoneSkin.data();
    }
    return nullptr;
}

// ---- SharedMeshRenderingData ---------------------------------------------------------------

SharedMeshRenderingData::SharedMeshRenderingData() : m_IndexBuffer(nullptr), m_VertexFormat(nullptr)
{
    for (Stream& stream : m_VertexStreams)
        stream = {nullptr, 0};
}

SharedMeshRenderingData::SharedMeshRenderingData(const SharedMeshRenderingData& other)
    : m_IndexBuffer(other.m_IndexBuffer), m_VertexFormat(other.m_VertexFormat)
{
    for (int i = 0; i < 4; ++i)
        m_VertexStreams[i] = other.m_VertexStreams[i];
}

namespace
{
void DeleteDeviceBuffer(GfxBuffer* buffer)
{
    if (buffer != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteBuffer(buffer);
}
} // namespace

void SharedMeshRenderingData::ReleaseIndexBuffer()
{
    if (m_IndexBuffer != nullptr)
    {
        DeleteDeviceBuffer(m_IndexBuffer);
        m_IndexBuffer = nullptr;
    }
}

void SharedMeshRenderingData::ReleaseVertexStream(int32_t stream)
{
    if (m_VertexStreams[stream].buffer != nullptr)
    {
        DeleteDeviceBuffer(m_VertexStreams[stream].buffer);
        m_VertexStreams[stream] = {nullptr, 0};
    }
}

void SharedMeshRenderingData::CreateIndexBuffer()
{
    m_IndexBuffer = IsGfxDevice() ? GetGfxDevice().CreateIndexBuffer() : nullptr;
}

void SharedMeshRenderingData::ReleaseAll()
{
    ReleaseIndexBuffer();
    for (int i = 0; i < 4; ++i)
        ReleaseVertexStream(i);
    m_VertexFormat = nullptr;
}
