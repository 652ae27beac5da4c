#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/TriStripper.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(ParticleSystemRenderer, kParticleSystemRendererClassID, "", false,
                            &ParticleSystemRenderer::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

namespace
{
void HandleMeshChanged(Component* receiver, int32_t, MessageData& data)
{
    if (Mesh* mesh = data.GetObject<Mesh>())
        static_cast<ParticleSystemRenderer*>(receiver)->OnMeshChanged(*mesh);
}

ParticleSystem* SystemOf(const ParticleSystemRenderer& renderer)
{
    GameObject* go = renderer.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererType, label, mode)
    , m_LargestMeshExtent(0.0f)
    , m_CachedMeshes{nullptr, nullptr, nullptr, nullptr}
    , m_ParticleBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
    , m_GeometryChunk{nullptr, nullptr, 0xFFFFFFFFu, 0}
    , m_VertexByteOffset(0)
    , m_IndexByteOffset(0)
    , m_PreparedParticleCount(0)
    , m_CachedCullingMask(0)
    , m_OddNegativeScale(false)
    , m_TrailChunk{nullptr, nullptr, 0xFFFFFFFFu, 0}
    , m_TrailVertexCount(0)
    , m_TrailVertexByteOffset(0)
    , m_LayoutMask(0)
    , m_LayoutInputMask(0)
    , m_LayoutUseCustom(false)
    , m_LayoutBuilt(false)
    , m_LayoutForMesh(false)
    , m_MeshTexCoordFloats{0, 0, 0, 0}
    , m_VertexStride(0)
    , m_VertexChannelMask(0)
    , m_TexCoordStreamCount(0)
    , m_VertexChannels{}
{
    std::memset(&m_CachedViewMatrix, 0, sizeof(m_CachedViewMatrix));
    std::memset(&m_MeshRanges, 0, sizeof(m_MeshRanges));
    m_SimulationToWorld.SetIdentity();
    std::memset(&m_CachedClipMatrix, 0, sizeof(m_CachedClipMatrix));
    for (dynamic_array<uint16_t>& indices : m_MeshIndices)
        indices = dynamic_array<uint16_t>(label);
    ParticleSystemRenderer::ResetToDefaults();
    SetRenderable(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
}

void ParticleSystemRenderer::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<ParticleSystemRenderer>(), kOnDidModifyMeshDelete,
                                                &HandleMeshChanged, nullptr);
}

void ParticleSystemRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_RenderMode = kRenderBillboard;
    m_SortMode = kSortNone;
    m_MinParticleSize = 0.0f;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    m_RenderAlignment = 0;
    m_Pivot = Vector3f(0, 0, 0);
    m_UseCustomVertexStreams = false;
    m_VertexStreamMask = 27;
    m_LargestMeshExtent = 0.0f;
    for (ParticleMeshPPtr& mesh : m_Mesh)
        mesh = ParticleMeshPPtr();
    m_ParticleBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MinParticleSize = m_MinParticleSize > 0.0f ? m_MinParticleSize : 0.0f;
    if (!(m_MaxParticleSize > m_MinParticleSize))
        m_MaxParticleSize = m_MinParticleSize;
    m_NormalDirection = m_NormalDirection > 0.0f ? std::min(m_NormalDirection, 1.0f) : 0.0f;
}

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_RenderAlignment, "m_RenderAlignment");
    transfer.Transfer(m_Pivot, "m_Pivot", 0x200000);
    transfer.Transfer(m_UseCustomVertexStreams, "m_UseCustomVertexStreams");
    transfer.Align();
    transfer.Transfer(m_VertexStreamMask, "m_VertexStreamMask");
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
    // Version 1 had custom streams whenever the mask differed from the built-in one.
    if (transfer.IsVersionSmallerOrEqual(1) && m_VertexStreamMask != 27)
        m_UseCustomVertexStreams = true;
}

void ParticleSystemRenderer::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    SetMaterialCount(2);
    UpdateCachedMeshes();
}

void ParticleSystemRenderer::CleanupBeforeDestroy()
{
    for (int slot = 0; slot < kMaxMeshes; ++slot)
        UnlinkMesh(slot);
    Super::CleanupBeforeDestroy();
}

void ParticleSystemRenderer::UnlinkMesh(int slot)
{
    Mesh* mesh = m_CachedMeshes[slot];
    m_CachedMeshes[slot] = nullptr;
    if (mesh == nullptr)
        return;
    for (Mesh* other : m_CachedMeshes)
        if (other == mesh)
            return; // another slot still follows it
    mesh->RemoveUser(this);
}

void ParticleSystemRenderer::UpdateCachedMeshes()
{
    Mesh* previous[kMaxMeshes];
    std::copy(m_CachedMeshes, m_CachedMeshes + kMaxMeshes, previous);
    std::fill(m_CachedMeshes, m_CachedMeshes + kMaxMeshes, nullptr);
    m_LargestMeshExtent = 0.0f;
    int k = 0;
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        Object* object = m_Mesh[j].Resolve();
        Mesh* mesh = object != nullptr && object->IsDerivedFrom<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
        {
            m_MeshIndices[j].clear();
            continue;
        }
        m_CachedMeshes[k] = mesh;
        m_MeshIndices[k].clear();
        if (mesh->GetSubMesh(0).topology == 1)
        {
            std::vector<uint32_t> strip32;
            mesh->GetIndices(0, strip32);
            dynamic_array<uint16_t> strip(kMemTempAlloc);
            strip.reserve(strip32.size());
            for (uint32_t index : strip32)
                strip.push_back(static_cast<uint16_t>(index));
            DestripifyToArray(strip.data(), static_cast<int>(strip.size()), m_MeshIndices[k]);
        }
        const Vector3f extent = mesh->GetBounds().m_Extent;
        m_LargestMeshExtent = std::max(m_LargestMeshExtent, std::sqrt(Dot(extent, extent)));
        ++k;
    }
    // Follow the meshes now cached, and only those.
    for (Mesh* mesh : previous)
        if (mesh != nullptr &&
            std::find(m_CachedMeshes, m_CachedMeshes + kMaxMeshes, mesh) == m_CachedMeshes + kMaxMeshes)
            mesh->RemoveUser(this);
    for (int slot = 0; slot < k; ++slot)
    {
        Mesh* mesh = m_CachedMeshes[slot];
        const bool already = std::find(previous, previous + kMaxMeshes, mesh) != previous + kMaxMeshes ||
                             std::find(m_CachedMeshes, m_CachedMeshes + slot, mesh) != m_CachedMeshes + slot;
        if (!already)
            mesh->AddUser(this);
    }
}

void ParticleSystemRenderer::OnMeshChanged(Mesh& mesh)
{
    bool held = false;
    for (Mesh*& cached : m_CachedMeshes)
        if (cached == &mesh)
        {
            cached = nullptr;
            held = true;
        }
    if (held)
        mesh.RemoveUser(this);
}

Mesh* ParticleSystemRenderer::GetMesh() const
{
    Object* object = m_Mesh[0].Resolve();
    return object != nullptr && object->IsDerivedFrom<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}

void ParticleSystemRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh[0] = ParticleMeshPPtr(mesh != nullptr ? mesh->GetInstanceID() : 0);
    UpdateCachedMeshes();
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->BecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->BecameInvisible();
}

AABB ParticleSystemRenderer::GetLocalAABB() const
{
    Transform* transform = GetTransformForRendering();
    if (transform == nullptr)
        return m_ParticleBounds;
    AABB local;
    TransformAABB(m_ParticleBounds, transform->GetWorldToLocalMatrix(), local);
    return local;
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    m_Data.m_LocalAABB = GetLocalAABB();
}

void ParticleSystemRenderer::UpdateTransformData()
{
    if (m_TransformDirty != 0)
    {
        Transform* transform = GetTransformForRendering();
        if (transform != nullptr)
            m_Data.m_WorldMatrix = transform->GetLocalToWorldMatrix();
        else
            m_Data.m_WorldMatrix.SetIdentity();
        m_Data.m_TransformType = m_Data.m_WorldMatrix.ComputeScaleType(1e-5f);
    }
    if (m_BoundsDirty != 0)
        UpdateLocalAABB();
    m_Data.m_WorldAABB = m_ParticleBounds;
}

void ParticleSystemRenderer::UpdateVisibilityRegistration()
{
    if (SystemOf(*this) != nullptr)
    {
        SetRenderable(true);
        SetDirty();
    }
    else
    {
        SetInUpdateList(false);
    }
    Super::UpdateVisibilityRegistration();
}

int32_t ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    // None draws only its trails.
    if (m_RenderMode == kRenderNone && m_TrailVertexCount == 0)
        return -1;
    const int32_t index = Super::AddAsRenderNode(queue, request);
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(uint32_t(index));
    node.sortingBias = m_SortingFudge;
    auto* data =
        static_cast<ParticleSystemRenderNodeData*>(request.cursor->Allocate(sizeof(ParticleSystemRenderNodeData)));
    if (data == nullptr)
        return index;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera != nullptr)
        data->cameraToWorld = camera->GetCameraToWorldMatrix();
    else
        data->cameraToWorld.SetIdentity();
    data->chunk = m_GeometryChunk;
    data->vertexByteOffset = m_VertexByteOffset;
    data->indexByteOffset = m_IndexByteOffset;
    data->particleCount = m_PreparedParticleCount;
    data->simulationToWorld = m_SimulationToWorld;
    data->meshRanges = m_MeshRanges;
    data->viewMatrix = m_CachedViewMatrix;
    data->clipMatrix = m_CachedClipMatrix;
    data->cullingMask = m_CachedCullingMask;
    data->channelMask = m_VertexChannelMask;
    data->channels = m_VertexChannels;
    data->vertexStride = m_VertexStride;
    data->oddNegativeScale = m_OddNegativeScale;
    data->trailChunk = m_TrailChunk;
    data->trailVertexCount = m_TrailVertexCount;
    data->trailVertexByteOffset = m_TrailVertexByteOffset;
    data->renderMode = m_RenderMode;
    node.kindData = data;
    if (m_RenderMode == kRenderMesh)
    {
        node.drawOne = [](const RenderNodeQueue& q, uint32_t nodeIndex, void* drawState, int32_t subMesh) {
            const RenderNodeBatchItem item = {nodeIndex, uint32_t(subMesh < 0 ? 0 : subMesh)};
            DrawMeshParticleNodes(q, &item, 1, drawState);
        };
        node.drawBatch = &DrawMeshParticleNodes;
        node.batchingFlags = 1;
        return index;
    }
    node.drawOne = [](const RenderNodeQueue& q, uint32_t nodeIndex, void* drawState, int32_t subMesh) {
        const RenderNodeBatchItem item = {nodeIndex, uint32_t(subMesh < 0 ? 0 : subMesh)};
        DrawBillboardNodes(q, &item, 1, drawState);
    };
    node.drawBatch = &DrawBillboardNodes;
    node.batchingFlags = (uint32_t(m_VertexStreamMask) << 16) + 1;
    return index;
}

// ---- Render preparation -------------------------------------------------------------------------

namespace
{
bool SameMatrixBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

// One preparation's billboard jobs: the list first (the device's user data and what is freed).
struct ParticleJobBlock
{
    ParticleGeometryJobList list;
    DynamicVBOGeometryJobSet set;
};

float FarPlaneWidth(Camera& camera)
{
    const float far = camera.GetFar();
    const Vector3f left = camera.ViewportToWorldPoint(Vector3f(0.0f, 0.5f, far));
    const Vector3f right = camera.ViewportToWorldPoint(Vector3f(1.0f, 0.5f, far));
    const Vector3f d = right - left;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
} // namespace

void ParticleSystemRenderer::UpdateVertexLayout(ParticleSystemRenderer& r)
{
    const uint32_t stored = uint32_t(r.m_VertexStreamMask);
    // Mesh particles without custom streams take the first mesh's channels, which can change.
    const Mesh* firstMesh = r.m_CachedMeshes[0];
    const bool meshLayout = r.m_RenderMode == kRenderMesh && !r.m_UseCustomVertexStreams && firstMesh != nullptr;
    if (r.m_LayoutBuilt && stored == r.m_LayoutInputMask && r.m_UseCustomVertexStreams == r.m_LayoutUseCustom &&
        !meshLayout && r.m_LayoutForMesh == (r.m_RenderMode == kRenderMesh))
        return;
    r.m_LayoutForMesh = r.m_RenderMode == kRenderMesh;
    r.m_LayoutBuilt = true;
    r.m_LayoutInputMask = stored;
    r.m_LayoutUseCustom = r.m_UseCustomVertexStreams;
    // Without custom streams the kernels write the default layout; the mask they write and the
    // layout stay one, and a position is always written.
    uint32_t mask = r.m_UseCustomVertexStreams ? stored : uint32_t(kParticleStreamDefaultMask);
    if (meshLayout)
    {
        const VertexData& vertices = firstMesh->GetVertexData();
        mask = kParticleStreamPosition | kParticleStreamColor;
        if (vertices.HasChannel(kShaderChannelNormal))
            mask |= kParticleStreamNormal;
        if (vertices.HasChannel(kShaderChannelTangent))
            mask |= kParticleStreamTangent;
    }
    mask |= kParticleStreamPosition;
    VertexChannelsInfo info = {};
    uint32_t offset = 0;
    uint32_t channels = 0;
    auto add = [&](int channel, uint8_t format, uint8_t dimension, uint32_t bytes) {
        info.channels[channel] = {0, uint8_t(offset), format, dimension};
        channels |= 1u << channel;
        offset += bytes;
    };
    add(kShaderChannelVertex, kChannelFormatFloat, 3, 12);
    if (mask & kParticleStreamNormal)
        add(kShaderChannelNormal, kChannelFormatFloat, 3, 12);
    if (mask & kParticleStreamColor)
        add(kShaderChannelColor, kChannelFormatUNorm8, 4, 4);
    static const uint8_t kDimensions[14] = {0, 0, 0, 0, 2, 4, 4, 3, 3, 3, 2, 4, 4, 4};
    int texCoord = 0;
    std::memset(r.m_MeshTexCoordFloats, 0, sizeof(r.m_MeshTexCoordFloats));
    uint32_t meshSets = 0;
    if (meshLayout)
    {
        // The mesh's UV sets up to its last: float x2, the second float x4 (sheet blend and frame).
        const VertexData& vertices = firstMesh->GetVertexData();
        for (int k = 0; k < 4; ++k)
            if (vertices.HasChannel(kShaderChannelTexCoord0 + k))
                meshSets = uint32_t(k + 1);
        for (uint32_t k = 0; k < meshSets; ++k)
        {
            const uint8_t floats = k == 1 ? 4 : 2;
            add(kShaderChannelTexCoord0 + int(k), kChannelFormatFloat, floats, floats * 4u);
            r.m_MeshTexCoordFloats[k] = floats;
        }
    }
    for (int bit = 4; bit < 14; ++bit)
    {
        if ((mask >> bit) & 1u)
        {
            add(kShaderChannelTexCoord0 + std::min(texCoord, 3), kChannelFormatFloat, kDimensions[bit],
                kDimensions[bit] * 4u);
            if (bit < 6)
                r.m_MeshTexCoordFloats[meshSets++] = kDimensions[bit];
            ++texCoord;
        }
    }
    if (mask & kParticleStreamTangent)
        add(kShaderChannelTangent, kChannelFormatFloat, 4, 16);
    r.m_VertexChannels = info;
    r.m_VertexChannelMask = channels;
    r.m_VertexStride = offset;
    r.m_TexCoordStreamCount = meshLayout ? meshSets : ((mask >> 4) & 1u) + ((mask >> 5) & 1u);
    r.m_LayoutMask = mask;
}

void ParticleSystemRenderer::SetupJobTransforms(ParticleSystemRenderer& renderer, ParticleSystem& system,
                                                Camera& camera, const Matrix4x4f& viewMatrix,
                                                ParticleSystemGeometryJob& job, float farWidth)
{
    const ParticleSystemRuntimeState& state = system.GetState();
    if (system.GetMainSettings().moveWithTransform == kSimulationSpaceWorld)
        job.simulationToWorld.SetIdentity();
    else
        job.simulationToWorld = state.localToWorld;
    MultiplyMatrices4x4(viewMatrix, job.simulationToWorld, job.simulationToView);
    for (int c = 0; c < 4; ++c)
        job.viewDepthRow[c] = job.simulationToView.Get(2, c);
    job.perspMinSizeFactor = job.perspMaxSizeFactor = job.orthoMinSize = job.orthoMaxSize = 0.0f;
    float lo, hi;
    if (camera.GetOrthographic())
    {
        lo = job.orthoMinSize = renderer.m_MinParticleSize * farWidth;
        hi = job.orthoMaxSize = renderer.m_MaxParticleSize * farWidth;
    }
    else
    {
        lo = job.perspMinSizeFactor = renderer.m_MinParticleSize * -farWidth / camera.GetFar();
        hi = job.perspMaxSizeFactor = renderer.m_MaxParticleSize * -farWidth / camera.GetFar();
    }
    if (!std::isfinite(lo))
        job.orthoMinSize = job.perspMinSizeFactor = 0.0f;
    if (!std::isfinite(hi))
    {
        job.perspMaxSizeFactor = 0.0f;
        job.orthoMaxSize = -1.0f;
    }
    job.viewMatrix = viewMatrix;
    Matrix4x4f::InvertAffine(viewMatrix, job.cameraToWorld);
    Transform* transform =
        system.GetGameObjectPtr() != nullptr ? system.GetGameObject().QueryComponent<Transform>() : nullptr;
    if (transform != nullptr)
        QuaternionToMatrix4x4(transform->GetRotation(), job.emitterRotation);
    else
        job.emitterRotation.SetIdentity();
    job.cameraVelocity = camera.GetVelocity();
    job.emitterScale = state.emitterScale;
    const UVModule& uv = system.GetUVModule();
    uint32_t tilesX = 1, tilesY = 1;
    if (uv.enabled)
    {
        // Packed into 12 bits each: larger counts are held at the largest, never wrapped.
        tilesX = uint32_t(std::min<int32_t>(std::max<int32_t>(uv.tilesX, 1), 4095));
        tilesY = uint32_t(std::min<int32_t>(std::max<int32_t>(uv.tilesY, 1), 4095));
    }
    job.flags = (job.flags & 0xFF000000u) | tilesX | (tilesY << ParticleSystemGeometryJob::kTilesYShift);
}

void ParticleSystemRenderer::PrepareRenderers(BaseRenderer* const* renderers, int32_t count, Camera& camera,
                                              const Matrix4x4f& viewMatrix)
{
    if (count <= 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const size_t n = size_t(count) + 1; // one more for the shared quad indices
    const size_t setOffset = (sizeof(ParticleJobBlock) + 15) & ~size_t(15);
    const size_t entriesBytes = (sizeof(DynamicVBOGeometryJobData) * n + 15) & ~size_t(15);
    const size_t bytes = setOffset + entriesBytes + sizeof(ParticleSystemGeometryJob) * n;
    uint8_t* memory = static_cast<uint8_t*>(LabeledMalloc(bytes, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    auto* block = new (memory) ParticleJobBlock();
    auto* entries = reinterpret_cast<DynamicVBOGeometryJobData*>(memory + setOffset);
    auto* jobs = reinterpret_cast<ParticleSystemGeometryJob*>(memory + setOffset + entriesBytes);
    block->list.jobs = jobs;
    dynamic_array<ParticleSystemRenderer*> taken(kMemTempAlloc);
    taken.reserve(size_t(count));
    dynamic_array<ParticleSystemRenderer*> withTrails(kMemTempAlloc);
    dynamic_array<ParticleSystemRenderer*> withMeshes(kMemTempAlloc);

    const Matrix4x4f clip = camera.GetWorldToClipMatrix();
    const uint32_t cullingMask = camera.GetCullingMask();
    const float farWidth = FarPlaneWidth(camera);
    uint32_t jobCount = 0;
    uint32_t offset = 0;
    uint32_t largestQuads = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto& r = static_cast<ParticleSystemRenderer&>(*renderers[i]);
        if (vbo->IsHandleValid(r.m_GeometryChunk) && r.m_CachedCullingMask == cullingMask &&
            SameMatrixBits(r.m_CachedViewMatrix, viewMatrix) && SameMatrixBits(r.m_CachedClipMatrix, clip))
            continue;
        ParticleSystem* system = SystemOf(r);
        const uint32_t particles = system != nullptr ? uint32_t(system->GetParticleCount()) : 0u;
        r.m_PreparedParticleCount = particles;
        r.m_CachedViewMatrix = viewMatrix;
        r.m_CachedClipMatrix = clip;
        r.m_CachedCullingMask = cullingMask;
        UpdateVertexLayout(r);
        r.m_GeometryChunk = {nullptr, nullptr, 0xFFFFFFFFu, 0};
        if (system != nullptr)
        {
            const Vector3f& s = system->GetState().emitterScale;
            const int negative = (s.x < 0.0f) + (s.y < 0.0f) + (s.z < 0.0f);
            r.m_OddNegativeScale = negative == 1 || negative == 3;
        }
        r.m_TrailVertexCount = 0;
        r.m_TrailChunk = {nullptr, nullptr, 0xFFFFFFFFu, 0};
        if (particles != 0 && system->GetTrailModule().enabled)
            withTrails.push_back(&r);
        if (r.m_RenderMode == kRenderMesh)
        {
            // Without a first mesh that can be drawn nothing is built; the ranges are counted
            // by the mesh jobs' scheduling.
            r.m_MeshRanges.meshCount = r.m_MeshRanges.rangeCount = 0;
            const Mesh* first = r.m_CachedMeshes[0];
            if (particles != 0 && first != nullptr && first->GetVertexCount() != 0)
                withMeshes.push_back(&r);
        }
        if (particles == 0 || r.m_RenderMode == kRenderNone || r.m_RenderMode == kRenderMesh)
        {
            r.m_PreparedParticleCount = r.m_RenderMode == kRenderNone || r.m_RenderMode == kRenderMesh ? 0 : particles;
            continue;
        }
        ParticleSystemGeometryJob& job = jobs[jobCount];
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        job.group = system->AcquireRenderGroup();
        SetupJobTransforms(r, *system, camera, viewMatrix, job, farWidth);
        ParticleSystemRendererData::Copy(job, r);
        job.meshCount = 0;
        if (system->GetShapeModule().alignToDirection)
            job.rendererData.renderAlignment = kParticleAlignLocal;
        const uint32_t quads = (particles + 3) & ~3u;
        const uint32_t stride = r.m_VertexStride;
        entries[jobCount] = {nullptr, nullptr, 4 * quads, 0, stride};
        offset = (offset + stride - 1) / stride * stride;
        r.m_VertexByteOffset = offset;
        r.m_IndexByteOffset = 0;
        offset += stride * 4 * quads;
        largestQuads = std::max(largestQuads, quads);
        taken.push_back(&r);
        ++jobCount;
    }
    bool scheduled = ScheduleMeshJobs(withMeshes.data(), withMeshes.size(), camera, viewMatrix, farWidth);
    if (jobCount == 0)
    {
        LabeledFree(memory, kMemTempJobAlloc);
        scheduled |= ScheduleTrailJobs(withTrails.data(), withTrails.size(), viewMatrix);
        if (scheduled)
            if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
                manager->renderFence = uint32_t(device.InsertCPUFence());
        return;
    }
    const bool nativeQuads = GetGraphicsCaps().hasNativeQuads;
    if (!nativeQuads)
    {
        ParticleSystemGeometryJob& job = jobs[jobCount];
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        entries[jobCount] = {nullptr, nullptr, 0, std::min(largestQuads, kMaxBillboardBatchParticles) * 6, 1};
        ++jobCount;
    }
    block->list.count = jobCount;
    block->set.entries = entries;
    block->set.userData = &block->list;
    block->set.handle = device.AllocateGeometryJobHandle();
    const uint32_t handle = block->set.handle;
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
    device.ScheduleDynamicVBOGeometryJobs(&ParticleSystemGeometryJob::Run, &ParticleSystemGeometryJob::ReleaseJobData,
                                          &block->set, jobCount, nativeQuads ? kPrimitiveQuads : kPrimitiveTriangles,
                                          &chunk);
    for (ParticleSystemRenderer* r : taken)
        r->m_GeometryChunk = chunk;
    device.EndGeometryJob(handle);
    ScheduleTrailJobs(withTrails.data(), withTrails.size(), viewMatrix);
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->renderFence = uint32_t(device.InsertCPUFence());
}

// ---- Drawing ------------------------------------------------------------------------------------

void ParticleSystemRenderer::DrawBillboardNodes(const RenderNodeQueue& queue, const void* items, uint32_t count,
                                                void* drawState)
{
    if (count == 0 || items == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const auto* list = static_cast<const RenderNodeBatchItem*>(items);
    const uint32_t wanted =
        drawState != nullptr ? static_cast<const MeshDrawPassState*>(drawState)->channels : kShaderChannelsAll;
    DrawTrailItems(queue, list, count, wanted);
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    dynamic_array<DynamicVBODrawRange> draws(kMemTempAlloc);
    draws.reserve(size_t(count) * 2);
    const ParticleSystemRenderNodeData* first = nullptr;
    const ShaderPropertySheet* sheet = nullptr;
    auto flush = [&]() {
        if (first == nullptr || draws.empty())
            return;
        MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(first->channels);
        const uint32_t available = format != nullptr ? format->GetAvailableChannels() : first->channelMask;
        VertexDeclaration* declaration = format != nullptr ? format->GetVertexFormat(wanted, nullptr) : nullptr;
        vbo->DrawChunk(first->chunk, wanted, available, declaration, draws.data(), uint32_t(draws.size()));
        draws.clear();
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        if (list[i].subMesh != 0)
            continue;
        const RenderNode& node = queue.GetNode(list[i].nodeIndex);
        const auto* data = static_cast<const ParticleSystemRenderNodeData*>(node.kindData);
        if (data == nullptr || data->renderMode == kRenderNone || data->particleCount == 0 ||
            !vbo->IsHandleValid(data->chunk))
            continue;
        // A node with another property sheet, or from another chunk, starts a draw of its own:
        // one draw can only carry one sheet.
        const ShaderPropertySheet* nodeSheet = node.rendererData.m_CustomProperties;
        if (first != nullptr && (nodeSheet != sheet || data->chunk.handle != first->chunk.handle ||
                                 data->vertexStride != first->vertexStride))
        {
            flush();
            first = nullptr;
        }
        if (first == nullptr)
        {
            first = data;
            sheet = nodeSheet;
            if (sheet != nullptr)
                device.SetShaderPropertiesShared(*sheet);
        }
        CollectBillboardDraws(*data, draws);
    }
    flush();
}

void ParticleSystemRenderer::CollectBillboardDraws(const ParticleSystemRenderNodeData& data,
                                                   dynamic_array<DynamicVBODrawRange>& draws)
{
    uint32_t remaining = data.particleCount;
    uint32_t byteOffset = data.vertexByteOffset;
    while (remaining > 0)
    {
        const uint32_t k = std::min(remaining, kMaxBillboardBatchParticles);
        draws.push_back({data.vertexStride, byteOffset, 4 * k, 0, 6 * k});
        byteOffset += 4 * k * data.vertexStride;
        remaining -= k;
    }
}

void ParticleSystemRenderer::SetParticleBounds(const AABB& bounds)
{
    m_ParticleBounds = bounds;
    m_BoundsDirty = 1;
    SetInUpdateList(true);
}

ParticleSystemRenderer* FindParticleSystemRenderer(GameObject& go)
{
    return go.QueryComponent<ParticleSystemRenderer>();
}

bool IsParticleRendererInScene(const ParticleSystemRenderer& renderer)
{
    return renderer.GetSceneHandle() != -1;
}

void SetParticleRendererBounds(ParticleSystemRenderer& renderer, const Matrix4x4f& matrix, const Vector3f& center,
                               const Vector3f& extents)
{
    AABB moved;
    TransformAABB(AABB(center, extents), matrix, moved);
    renderer.SetParticleBounds(moved);
}
