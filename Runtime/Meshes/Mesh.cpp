#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Containers/HandlePool.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/CopySerializedObject.h"

IMPLEMENT_OBJECT_CLASS(Mesh, 43, "")

namespace
{
HandlePool* s_MeshHandles = nullptr;
bool s_DeviceUsesMeshColorOrder = true;
bool s_DeviceSupportsSNorm8 = true;

// Buffers belong to the device that made them; meshes upload again to the next one. A mesh whose
// vertices left the CPU after upload (not readable) has nothing to upload until it is loaded again.
void ReleaseMeshesFromDevice(GfxDevice&)
{
    dynamic_array<Object*> meshes(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Mesh>(), meshes, false);
    for (Object* mesh : meshes)
        static_cast<Mesh*>(mesh)->ReleaseDeviceBuffers();
}

void CreateHandlePool(void*)
{
    if (s_MeshHandles == nullptr)
        s_MeshHandles = new HandlePool(kMemDynamicArray);
    AddGfxDeviceCleanupCallback(&ReleaseMeshesFromDevice);
}
void DestroyHandlePool(void*)
{
    RemoveGfxDeviceCleanupCallback(&ReleaseMeshesFromDevice);
    delete s_MeshHandles;
    s_MeshHandles = nullptr;
}
StaticInitCleanupRegistrar s_HandlePoolRegistrar(&CreateHandlePool, &DestroyHandlePool);

SharedMeshData* NewSharedMeshData()
{
    return new (LabeledNew(sizeof(SharedMeshData), kMemVertexData, 16, __FILE__, __LINE__))
        SharedMeshData(kMemVertexData);
}

SharedMeshRenderingData* NewRenderingData()
{
    return new (LabeledNew(sizeof(SharedMeshRenderingData), kMemVertexData, 16, __FILE__, __LINE__))
        SharedMeshRenderingData();
}
} // namespace

void SetDeviceUsesMeshColorOrder(bool value)
{
    s_DeviceUsesMeshColorOrder = value;
}

bool GetDeviceUsesMeshColorOrder()
{
    return s_DeviceUsesMeshColorOrder;
}

void SetDeviceSupportsSNorm8Vertices(bool value)
{
    s_DeviceSupportsSNorm8 = value;
}

Mesh* NewMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh != nullptr)
        mesh->ResetToDefaults();
    return mesh;
}

// ---- Object life cycle -----------------------------------------------------------------------

Mesh::Mesh(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_SharedMeshData(NewSharedMeshData())
    , m_RenderingData(NewRenderingData())
    , m_MeshCompression(0)
    , m_IsReadable(true)
    , m_KeepVertices(false)
    , m_KeepIndices(false)
    , m_StateFlags(kMeshVerticesDirty | kMeshIndicesDirty)
    , m_LocalAABB(AABB::zero())
    , m_BoneNameHashes(label)
    , m_CachedBonesAABB(label)
    , m_RootBoneNameHash(0)
    , m_MaxBoneIndex(-1)
    , m_GPUSkinBuffers{nullptr, nullptr, nullptr}
    , m_CollisionDataStale(false)
    , m_MeshUsageFlags(0)
    , m_MeshHandle(0)
    , m_OwnerInstanceID(0)
{
    m_PhysicsShapeCache.Clear();
}

Mesh::~Mesh()
{
    ReleasePhysicsData();
    if (m_SharedMeshData != nullptr)
        m_SharedMeshData->Release(kMemVertexData);
    if (m_RenderingData != nullptr)
        m_RenderingData->Release(kMemVertexData);
}

void Mesh::ResetToDefaults()
{
    Super::ResetToDefaults();
}

void Mesh::CleanupBeforeDestroy()
{
    SendToUsers(kOnDidModifyMeshDelete);
    m_Users.clear();
    ReleasePhysicsData();
    m_BoundsCallbacks.clear();
    if (m_RenderingData != nullptr)
        UnloadFromGfxDevice();
    if (m_SharedMeshData != nullptr)
        m_SharedMeshData->Release(kMemVertexData);
    if (m_RenderingData != nullptr)
        m_RenderingData->Release(kMemVertexData);
    m_SharedMeshData = nullptr;
    m_RenderingData = nullptr;
    if (m_MeshHandle != 0 && s_MeshHandles != nullptr)
        s_MeshHandles->FreeIndex(m_MeshHandle);
    m_MeshHandle = 0;
    Super::CleanupBeforeDestroy();
}

void Mesh::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    ClearSkinCache();
    ConvertUnsupportedChannelFormats();
    if (m_StateFlags & (kMeshVerticesDirty | kMeshIndicesDirty))
        UploadMeshData();
    if (!m_IsReadable && m_SharedMeshData->m_Skin.empty())
    {
        UnshareMeshData();
        // The layout and vertex count stay: draws still describe the buffers on the device.
        if (!m_KeepVertices)
            m_SharedMeshData->m_VertexData.FreeData();
        if (!m_KeepIndices)
            m_SharedMeshData->m_IndexBuffer.clear_dealloc();
    }
    if (m_MeshHandle == 0)
    {
        CreateHandlePool(nullptr);
        m_MeshHandle = s_MeshHandles->AllocateIndex();
    }
}

void Mesh::AwakeAfterLoadThreaded()
{
    // Collision cooking belongs to the physics module; without one the usage flags stay requests.
    BakePhysicsData();
}

void* Mesh::GetPhysicsConvexData()
{
    if (m_PhysicsShapeCache.convexData == nullptr)
        if (IPhysics* physics = GetPhysicsModuleInterface())
            m_PhysicsShapeCache.convexData = physics->CreateKitMeshFromMesh(*this, true, false, nullptr, 0, 0);
    return m_PhysicsShapeCache.convexData;
}

void* Mesh::GetPhysicsTriangleData()
{
    if (m_PhysicsShapeCache.triangleData == nullptr)
        if (IPhysics* physics = GetPhysicsModuleInterface())
            m_PhysicsShapeCache.triangleData = physics->CreateKitMeshFromMesh(*this, false, false, nullptr, 0, 0);
    return m_PhysicsShapeCache.triangleData;
}

void Mesh::BakePhysicsData()
{
    if ((m_MeshUsageFlags & 4) && m_PhysicsShapeCache.convexData == nullptr)
        GetPhysicsConvexData();
    if ((m_MeshUsageFlags & 2) && m_PhysicsShapeCache.triangleData == nullptr)
        GetPhysicsTriangleData();
}

void Mesh::ReleasePhysicsData()
{
    IPhysics* physics = GetPhysicsModuleInterface();
    if (m_PhysicsShapeCache.convexData != nullptr)
    {
        if (physics != nullptr)
            physics->ReleaseConvexMesh(m_PhysicsShapeCache.convexData);
        m_PhysicsShapeCache.convexData = nullptr;
    }
    if (m_PhysicsShapeCache.triangleData != nullptr)
    {
        if (physics != nullptr)
            physics->ReleaseTriangleMesh(m_PhysicsShapeCache.triangleData);
        m_PhysicsShapeCache.triangleData = nullptr;
    }
}

void Mesh::ConvertUnsupportedChannelFormats()
{
    VertexData& vertices = m_SharedMeshData->m_VertexData;
    const bool halfOk = GetGraphicsCaps().hasHalfFloatVertices;
    uint32_t reformat = 0;
    VertexChannelFormats formats;
    vertices.GetChannelFormats(formats);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!vertices.HasChannel(c))
            continue;
        const uint8_t format = formats[c].format;
        if ((format == kChannelFormatSNorm8 && !s_DeviceSupportsSNorm8) || (format == kChannelFormatFloat16 && !halfOk))
        {
            reformat |= 1u << c;
            formats[c].format = kChannelFormatFloat;
            if (c == kShaderChannelNormal)
                formats[c].dimension = 3;
        }
    }
    if (reformat != 0)
        ResizeVerticesAndChannels(vertices.GetVertexCount(), vertices.GetChannelMask(), reformat, formats,
                                  GetStreamsLayout());
    SwizzleColorsIfNeeded(true);
}

// ---- Data model ------------------------------------------------------------------------------

SharedMeshData* Mesh::AcquireSharedMeshData()
{
    m_SharedMeshData->AddRef();
    return m_SharedMeshData;
}

void Mesh::UnshareMeshData()
{
    if (m_SharedMeshData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = new (LabeledNew(sizeof(SharedMeshData), kMemVertexData, 16, __FILE__, __LINE__))
        SharedMeshData(kMemVertexData, *m_SharedMeshData);
    m_SharedMeshData->Release(kMemVertexData);
    m_SharedMeshData = copy;
}

void Mesh::UnshareRenderingData()
{
    if (m_RenderingData->GetRefCount() == 1)
        return;
    SharedMeshRenderingData* copy =
        new (LabeledNew(sizeof(SharedMeshRenderingData), kMemVertexData, 16, __FILE__, __LINE__))
            SharedMeshRenderingData(*m_RenderingData);
    m_RenderingData->Release(kMemVertexData);
    m_RenderingData = copy;
}

const uint16_t* Mesh::GetSubMeshIndexData(int32_t index) const
{
    const SharedMeshData& data = *m_SharedMeshData;
    const SubMesh& subMesh = data.m_SubMeshes[index];
    if (data.m_IndexBuffer.empty() || subMesh.firstByte >= data.m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data() + subMesh.firstByte);
}

void Mesh::RecalculateSubMeshVertexRange(int32_t index)
{
    UnshareMeshData();
    SubMesh& subMesh = m_SharedMeshData->m_SubMeshes[index];
    const uint16_t* indices = GetSubMeshIndexData(index);
    if (subMesh.indexCount == 0 || indices == nullptr)
    {
        subMesh.firstVertex = 0;
        subMesh.vertexCount = 0;
        return;
    }
    uint32_t lo = 65535, hi = 0;
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        lo = std::min<uint32_t>(lo, indices[i]);
        hi = std::max<uint32_t>(hi, indices[i]);
    }
    subMesh.firstVertex = lo;
    subMesh.vertexCount = hi - lo + 1;
}

ChannelIterator Mesh::GetTypedChannelIterator(int32_t channel, uint32_t format, uint32_t minimumDimension) const
{
    const VertexData& vertices = m_SharedMeshData->m_VertexData;
    if (channel < 0 || channel >= kShaderChannelCount)
        return {nullptr, 0};
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (info.format != format || info.dimension < minimumDimension || info.dimension == 0)
        return {nullptr, 0};
    ChannelIterator it = vertices.GetChannelIterator(channel, 0);
    if (it.pointer == nullptr)
        return {nullptr, 0};
    return it;
}

namespace
{
Vector3f ReadPosition(const ChannelIterator& it, uint32_t i)
{
    float p[3];
    std::memcpy(p, it.pointer + size_t(i) * it.stride, 12);
    return Vector3f(p[0], p[1], p[2]);
}

AABB BoxFromMinMax(const MinMaxAABB& box)
{
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}
} // namespace

void Mesh::ComputeSubMeshBounds(int32_t index)
{
    UnshareMeshData();
    SubMesh& subMesh = m_SharedMeshData->m_SubMeshes[index];
    const uint16_t* indices = GetSubMeshIndexData(index);
    const ChannelIterator positions = GetTypedChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    // Without float positions the bounds cannot be measured: the zero box, as for no indices.
    if (subMesh.indexCount == 0 || indices == nullptr || positions.pointer == nullptr)
    {
        subMesh.localAABB = AABB::zero();
        return;
    }
    const uint32_t vertexCount = GetVertexCount();
    MinMaxAABB box;
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        if (indices[i] < vertexCount)
            box.Encapsulate(ReadPosition(positions, indices[i]));
    subMesh.localAABB = box.IsValid() ? BoxFromMinMax(box) : AABB::zero();
}

void Mesh::ComputeBounds()
{
    const uint32_t vertexCount = GetVertexCount();
    const ChannelIterator positions = GetTypedChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    MinMaxAABB box;
    if (positions.pointer != nullptr)
        for (uint32_t i = 0; i < vertexCount; ++i)
            box.Encapsulate(ReadPosition(positions, i));
    ComputeBounds(box);
}

void Mesh::ComputeBounds(const MinMaxAABB& vertexBox)
{
    const uint32_t vertexCount = GetVertexCount();
    const ChannelIterator positions = GetTypedChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    MinMaxAABB box = vertexBox;
    if (positions.pointer != nullptr)
    {
        for (const BlendShapeVertex& v : m_Shapes.vertices)
            if (v.index < vertexCount)
                box.Encapsulate(ReadPosition(positions, v.index) + v.vertex);
    }
    m_LocalAABB = (vertexCount == 0 || !box.IsValid()) ? AABB::zero() : BoxFromMinMax(box);
    for (int32_t i = 0; i < GetSubMeshCount(); ++i)
        ComputeSubMeshBounds(i);
}

SubMeshDrawParameters Mesh::GetSubMeshDrawParameters(int32_t index, bool tessellation) const
{
    const SubMesh& s = m_SharedMeshData->m_SubMeshes[index];
    const bool substitute = tessellation ? s.topology == kPrimitiveTriangleStrip : s.topology == kPrimitiveQuads;
    if (substitute)
        return {kPrimitiveTriangles, s.trianglesFirstByte, s.trianglesIndexCount, s.firstVertex, s.vertexCount};
    return {s.topology, s.firstByte, s.indexCount, s.firstVertex, s.vertexCount};
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t count = 0;
    for (const SubMesh& s : m_SharedMeshData->m_SubMeshes)
        count += ::GetPrimitiveCount(s.topology, s.indexCount);
    return count;
}

bool Mesh::ValidateBoneIndices(int32_t boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex >= 0)
        return m_MaxBoneIndex < boneCount;
    m_MaxBoneIndex = -2;
    int32_t largest = 0;
    for (const BoneInfluence& b : m_SharedMeshData->m_Skin)
        for (int k = 0; k < 4; ++k)
        {
            if (b.boneIndex[k] < 0)
                return false;
            largest = std::max(largest, b.boneIndex[k]);
        }
    m_MaxBoneIndex = largest;
    return largest < boneCount;
}

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesAABB()
{
    const dynamic_array<Matrix4x4f>& poses = m_SharedMeshData->m_BindPose;
    const size_t n = poses.size();
    if (m_CachedBonesAABB.size() == n)
        return m_CachedBonesAABB;
    if (!ValidateBoneIndices(static_cast<int32_t>(n)))
    {
        LogMessage("Bone influences index is not within the number of bones.", 0, __FILE__, __LINE__, kLogModeError,
                   GetInstanceID());
        m_CachedBonesAABB.clear_dealloc();
        return m_CachedBonesAABB;
    }
    m_CachedBonesAABB.resize_initialized(n, MinMaxAABB());
    const dynamic_array<BoneInfluence>& skin = m_SharedMeshData->m_Skin;
    const ChannelIterator positions = GetTypedChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    if (positions.pointer == nullptr)
        return m_CachedBonesAABB;
    const uint32_t vertexCount = std::min<uint32_t>(GetVertexCount(), static_cast<uint32_t>(skin.size()));
    auto transform = [&](const Matrix4x4f& m, const Vector3f& p) {
        return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                        m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                        m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
    };
    std::vector<MinMaxAABB> corners;
    if (!m_Shapes.channels.empty())
    {
        corners.resize(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const Vector3f p = ReadPosition(positions, v);
            corners[v] = MinMaxAABB(p, p);
        }
        for (const BlendShapeVertex& d : m_Shapes.vertices)
            if (d.index < vertexCount)
                corners[d.index].Encapsulate(ReadPosition(positions, d.index) + d.vertex);
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
        for (int k = 0; k < 4; ++k)
        {
            if (!(skin[v].weight[k] > 0.0f))
                continue;
            const Matrix4x4f& m = poses[skin[v].boneIndex[k]];
            if (corners.empty())
                m_CachedBonesAABB[skin[v].boneIndex[k]].Encapsulate(transform(m, ReadPosition(positions, v)));
            else
            {
                m_CachedBonesAABB[skin[v].boneIndex[k]].Encapsulate(transform(m, corners[v].m_Min));
                m_CachedBonesAABB[skin[v].boneIndex[k]].Encapsulate(transform(m, corners[v].m_Max));
            }
        }
    return m_CachedBonesAABB;
}

void Mesh::SetBindPose(const Matrix4x4f* poses, size_t count)
{
    UnshareMeshData();
    m_SharedMeshData->m_BindPose.assign(poses, poses + count);
    ClearSkinCache();
}

void Mesh::SetBoneWeights(const BoneInfluence* weights, size_t count)
{
    UnshareMeshData();
    m_SharedMeshData->m_Skin.assign(weights, weights + count);
    ClearSkinCache();
    SetChannelsDirty(GetAvailableChannels(), false);
}

void Mesh::SetBlendShapeData(const BlendShapeData& shapes)
{
    m_Shapes.vertices = shapes.vertices;
    m_Shapes.shapes = shapes.shapes;
    m_Shapes.channels = shapes.channels;
    m_Shapes.fullWeights = shapes.fullWeights;
    ClearSkinCache();
}

void Mesh::SetBoneNameHashes(const uint32_t* hashes, size_t count)
{
    m_BoneNameHashes.assign(hashes, hashes + count);
}

// ---- Whole-mesh operations -------------------------------------------------------------------

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    const uint32_t hadChannels = GetAvailableChannels();
    SharedMeshData& data = *m_SharedMeshData;
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    data.m_IndexBuffer.clear_dealloc();
    if (data.m_VertexData.GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            VertexChannelFormats formats;
            data.m_VertexData.GetChannelFormats(formats);
            data.m_VertexData.Resize(0, 0, 0, data.m_VertexData.GetStreamMasks(), formats);
        }
        else
        {
            VertexData empty;
            data.m_VertexData.Swap(empty);
            m_StateFlags |= kMeshVerticesDirty;
        }
    }
    data.m_Skin.clear_dealloc();
    m_StateFlags &= ~kMeshColorsInDeviceOrder;
    ClearSkinCache();
    SetChannelsDirty(hadChannels, true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    UnshareMeshData();
    const SharedMeshData& src = *source.m_SharedMeshData;
    SharedMeshData& dst = *m_SharedMeshData;
    const VertexData& sv = src.m_VertexData;
    if (&src != &dst)
    {
        VertexData copy(sv);
        dst.m_VertexData.Swap(copy);
        dst.m_IndexBuffer = src.m_IndexBuffer;
        dst.m_SubMeshes = src.m_SubMeshes;
        dst.m_Skin = src.m_Skin;
    }
    VertexData& dv = dst.m_VertexData;
    const uint32_t n = dv.GetVertexCount();
    Matrix4x4f inverse;
    Matrix4x4f normalMatrix = matrix;
    if (Matrix4x4f::Invert_Full(matrix, inverse))
        normalMatrix = inverse.Transpose();
    auto mul3 = [](const Matrix4x4f& m, const float* v, bool translate) {
        return Vector3f(m.Get(0, 0) * v[0] + m.Get(0, 1) * v[1] + m.Get(0, 2) * v[2] + (translate ? m.Get(0, 3) : 0),
                        m.Get(1, 0) * v[0] + m.Get(1, 1) * v[1] + m.Get(1, 2) * v[2] + (translate ? m.Get(1, 3) : 0),
                        m.Get(2, 0) * v[0] + m.Get(2, 1) * v[1] + m.Get(2, 2) * v[2] + (translate ? m.Get(2, 3) : 0));
    };
    auto normalize = [](Vector3f v) {
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return length > 0.00001f ? v * (1.0f / length) : Vector3f(0, 0, 0);
    };
    const ChannelIterator sp = source.GetTypedChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    const ChannelIterator dp = GetTypedChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    const ChannelIterator sn = source.GetTypedChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3);
    const ChannelIterator dn = GetTypedChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3);
    const ChannelIterator st = source.GetTypedChannelIterator(kShaderChannelTangent, kChannelFormatFloat, 4);
    const ChannelIterator dt = GetTypedChannelIterator(kShaderChannelTangent, kChannelFormatFloat, 4);
    for (uint32_t i = 0; i < n; ++i)
    {
        float v[4];
        if (sp.pointer && dp.pointer)
        {
            std::memcpy(v, sp.pointer + size_t(i) * sp.stride, 12);
            const Vector3f p = mul3(matrix, v, true);
            std::memcpy(dp.pointer + size_t(i) * dp.stride, &p, 12);
        }
        if (sn.pointer && dn.pointer)
        {
            std::memcpy(v, sn.pointer + size_t(i) * sn.stride, 12);
            const Vector3f p = normalize(mul3(normalMatrix, v, false));
            std::memcpy(dn.pointer + size_t(i) * dn.stride, &p, 12);
        }
        if (st.pointer && dt.pointer)
        {
            std::memcpy(v, st.pointer + size_t(i) * st.stride, 16);
            const Vector3f p = normalize(mul3(matrix, v, false));
            std::memcpy(dt.pointer + size_t(i) * dt.stride, &p, 12);
            std::memcpy(dt.pointer + size_t(i) * dt.stride + 12, &v[3], 4);
        }
    }
    m_StateFlags = (m_StateFlags & ~kMeshColorsInDeviceOrder) | (source.m_StateFlags & kMeshColorsInDeviceOrder);
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionDataStale = true;
    SetChannelsDirty(kShaderChannelsAll, true);
    ClearSkinCache();
}

void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_StateFlags |= kMeshVerticesDirty;
    if (indicesChanged)
        m_StateFlags |= kMeshIndicesDirty;
    if ((channelMask & 1u) || indicesChanged)
    {
        m_CollisionDataStale = true;
        m_PhysicsShapeCache.MarkDirty();
        FreeCachedBonesAABB();
    }
    SendToUsers(kOnDidModifyMesh);
}

void Mesh::ClearSkinCache()
{
    FreeCachedBonesAABB();
    m_SharedMeshData->ClearDerivedSkin();
    m_MaxBoneIndex = -1;
    ReleaseGPUSkinBuffers();
}

void Mesh::UnloadFromGfxDevice()
{
    UnshareRenderingData();
    m_RenderingData->ReleaseAll();
    ReleaseGPUSkinBuffers();
    m_StateFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
}

void Mesh::ReleaseDeviceBuffers()
{
    // Released in place, not unshared: meshes sharing the data see the buffers gone and none is
    // deleted twice.
    if (m_RenderingData != nullptr)
        m_RenderingData->ReleaseAll();
    ReleaseGPUSkinBuffers();
    m_StateFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
}

Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    if (mesh != nullptr && mesh->m_OwnerInstanceID == owner.GetInstanceID())
        return mesh;
    if (!IsWorldPlaying())
        LogMessage("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please "
                   "use MeshFilter.sharedMesh instead.",
                   0, __FILE__, __LINE__, kLogModeError, owner.GetInstanceID());
    if (mesh != nullptr && mesh->GetVertexCount() != 0)
    {
        Mesh* copy = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        CopySerializedObject(*mesh, *copy);
        const EngineString name = EngineString(mesh->GetName()) + " Instance";
        copy->SetName(name.c_str());
        copy->m_OwnerInstanceID = owner.GetInstanceID();
        return copy;
    }
    Mesh* result = mesh != nullptr ? mesh : NewMesh();
    result->ResetToDefaults();
    result->SetName(owner.GetName());
    result->m_OwnerInstanceID = owner.GetInstanceID();
    result->AwakeAfterLoad(4);
    return result;
}

namespace
{
// This engine's devices read the stored colour order, so a swizzle rewrites each colour in place
// with its own bytes; the flag still tracks which order the colours are in.
void RewriteColors(VertexData& vertices)
{
    ChannelIterator it = vertices.GetChannelIterator(kShaderChannelColor, 0);
    if (it.pointer == nullptr)
        return;
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i)
    {
        uint8_t* c = it.pointer + size_t(i) * it.stride;
        const uint8_t rgba[4] = {c[0], c[1], c[2], c[3]};
        std::memcpy(c, rgba, 4);
    }
}
} // namespace

void Mesh::SwizzleColorsIfNeeded(bool convert)
{
    VertexData& vertices = m_SharedMeshData->m_VertexData;
    if (!vertices.HasChannel(kShaderChannelColor) ||
        vertices.GetChannel(kShaderChannelColor).format != kChannelFormatUNorm8)
    {
        m_StateFlags &= ~kMeshColorsInDeviceOrder;
        return;
    }
    const bool inDeviceOrder = (m_StateFlags & kMeshColorsInDeviceOrder) != 0;
    if (inDeviceOrder == s_DeviceUsesMeshColorOrder)
        return;
    if (convert)
        RewriteColors(vertices);
    m_StateFlags = s_DeviceUsesMeshColorOrder ? (m_StateFlags | kMeshColorsInDeviceOrder)
                                              : (m_StateFlags & ~kMeshColorsInDeviceOrder);
}

void Mesh::UnswizzleColors(bool convert)
{
    if (!(m_StateFlags & kMeshColorsInDeviceOrder))
        return;
    if (convert)
        RewriteColors(m_SharedMeshData->m_VertexData);
    m_StateFlags &= ~kMeshColorsInDeviceOrder;
}

// ---- Users and notifications -------------------------------------------------------------------

void Mesh::AddUser(Component* user)
{
    if (std::find(m_Users.begin(), m_Users.end(), user) == m_Users.end())
        m_Users.push_back(user);
}

void Mesh::RemoveUser(Component* user)
{
    m_Users.erase(std::remove(m_Users.begin(), m_Users.end(), user), m_Users.end());
}

void Mesh::AddBoundsListener(MeshBoundsListener* listener)
{
    if (std::find(m_BoundsCallbacks.begin(), m_BoundsCallbacks.end(), listener) == m_BoundsCallbacks.end())
        m_BoundsCallbacks.push_back(listener);
}

void Mesh::RemoveBoundsListener(MeshBoundsListener* listener)
{
    m_BoundsCallbacks.erase(std::remove(m_BoundsCallbacks.begin(), m_BoundsCallbacks.end(), listener),
                            m_BoundsCallbacks.end());
}

void Mesh::SendToUsers(const MessageIdentifier& message)
{
    if (m_Users.empty() || message.messageID < 0)
        return;
    // A user may unlink itself while it handles the message: walk a copy.
    const std::vector<Component*> users = m_Users;
    for (Component* user : users)
    {
        MessageData data;
        data.SetObject(&s_TypeRecord, this);
        GetMessageHandler().SendMessageToComponent(user, message, data);
    }
}

void Mesh::NotifyBoundsChanged()
{
    SendToUsers(kOnDidModifyMeshBounds);
    const std::vector<MeshBoundsListener*> listeners = m_BoundsCallbacks;
    for (MeshBoundsListener* listener : listeners)
        listener->OnMeshBoundsChanged(*this);
}

// ---- Damaged stored data -----------------------------------------------------------------------

bool Mesh::ValidateLoadedData(const char** reasonOut) const
{
    const SharedMeshData& data = *m_SharedMeshData;
    const VertexData& vertices = data.m_VertexData;
    const uint32_t vertexCount = vertices.GetVertexCount();
    auto fail = [&](const char* reason) {
        *reasonOut = reason;
        return false;
    };
    if (vertices.WasStoredLayoutDamaged())
        return fail("its vertex channel layout is larger than its vertex data");
    if (vertexCount > kMeshMaxVertexCount)
        return fail("it has more than 65535 vertices");
    if (!vertices.HasDataForLayout())
        return fail("its vertex channel layout is larger than its vertex data");
    if (data.m_IndexBuffer.size() % 2 != 0)
        return fail("its index buffer has an odd byte count");
    const uint16_t* indices = data.GetIndexData();
    for (uint32_t i = 0; i < data.GetIndexCount(); ++i)
        if (indices[i] >= vertexCount)
            return fail("an index is at or past the vertex count");
    for (const SubMesh& s : data.m_SubMeshes)
        if (s.firstByte % 2 != 0 || uint64_t(s.firstByte) + uint64_t(s.indexCount) * 2 > data.m_IndexBuffer.size() ||
            s.topology < kPrimitiveTriangles || s.topology > kPrimitivePoints)
            return fail("a sub-mesh range lies outside the index buffer");
    if (!data.m_Skin.empty() && data.m_Skin.size() != vertexCount)
        return fail("its bone weights do not match its vertex count");
    for (const BoneInfluence& b : data.m_Skin)
        for (int k = 0; k < 4; ++k)
            if (b.boneIndex[k] < 0 ||
                (b.boneIndex[k] >= static_cast<int32_t>(data.m_BindPose.size()) && b.weight[k] != 0.0f))
                return fail("a bone index is past the bind poses");
    if (!m_Shapes.IsConsistent(vertexCount))
        return fail("its blend shapes do not match its vertices");
    return true;
}

void Mesh::ClampUnweightedBones()
{
    SharedMeshData& data = *m_SharedMeshData;
    const int32_t bindPoses = static_cast<int32_t>(data.m_BindPose.size());
    uint32_t clamped = 0;
    for (BoneInfluence& b : data.m_Skin)
        for (int k = 0; k < 4; ++k)
            if (b.boneIndex[k] > 0 && b.boneIndex[k] >= bindPoses)
            {
                b.boneIndex[k] = 0;
                ++clamped;
            }
    if (clamped == 0)
        return;
    data.ClearDerivedSkin();
    LogMessage(FormatString("Mesh '%s' has bone indices past its bind poses (%u, all of weight 0); they are read as "
                            "bone 0.",
                            GetName(), clamped)
                   .c_str(),
               0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void Mesh::RejectDamagedData(const char* reason)
{
    LogMessage(FormatString("Mesh '%s' is damaged (%s); it is loaded empty.", GetName(), reason).c_str(), 0, __FILE__,
               __LINE__, kLogModeError, GetInstanceID());
    SharedMeshData& data = *m_SharedMeshData;
    VertexData empty;
    data.m_VertexData.Swap(empty);
    data.m_IndexBuffer.clear_dealloc();
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh());
    data.m_Skin.clear_dealloc();
    data.ClearDerivedSkin();
    m_Shapes.Clear();
    m_LocalAABB = AABB::zero();
    m_StateFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
}
