#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/TriStripper.h"
#include "Runtime/Meshes/Mesh.h"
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
{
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

int32_t ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue&, const RenderNodeRequest&)
{
    // Particle geometry comes with particle rendering.
    return -1;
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
