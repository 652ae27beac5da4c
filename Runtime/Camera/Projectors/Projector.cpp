#include "Runtime/Camera/Projectors/Projector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

IMPLEMENT_OBJECT_CLASS_FULL(Projector, 119, "", false, &Projector::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Projector)

namespace
{
Matrix4x4f Mul(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

float AwayFromZero(float v)
{
    if (std::fabs(v) >= 1e-8f)
        return v;
    return std::signbit(v) ? -1e-8f : 1e-8f;
}

void ReleaseProjectorNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    auto* record = static_cast<ProjectorNodeRecord*>(node.kindData);
    if (record == nullptr)
        return;
    if (record->sharedMaterial != nullptr)
        record->sharedMaterial->Release(kMemMaterial);
    // The block starts at the receiver list, the record follows it.
    LabeledFree(record->receivers, kMemRenderer);
    node.kindData = nullptr;
}

bool SlotIgnoresProjector(const RenderNode& node, int32_t slot)
{
    if (node.materials == nullptr || slot >= node.materialCount)
        return false;
    const auto* data = static_cast<const SharedMaterialData*>(node.materials[slot].materialData);
    const Shader* shader = data != nullptr ? data->shader : nullptr;
    const Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr && runtime->ignoreProjector;
}
} // namespace

void Projector::InitializeClass()
{
    RegisterAllowNameConversion("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterAllowNameConversion("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

Projector::Projector(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_NearClipPlane(0.1f)
    , m_FarClipPlane(100.0f)
    , m_FieldOfView(60.0f)
    , m_AspectRatio(1.0f)
    , m_Orthographic(false)
    , m_OrthographicSize(10.0f)
    , m_IgnoreLayers(0)
{
}

Projector::~Projector()
{
}

void Projector::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored data may hold NaN: it takes the field's default before the range rules.
    if (std::isnan(m_NearClipPlane))
        m_NearClipPlane = 0.1f;
    if (std::isnan(m_FarClipPlane))
        m_FarClipPlane = 100.0f;
    if (std::isnan(m_FieldOfView))
        m_FieldOfView = 60.0f;
    if (std::isnan(m_AspectRatio))
        m_AspectRatio = 1.0f;
    if (std::isnan(m_OrthographicSize))
        m_OrthographicSize = 10.0f;
    if (m_Orthographic)
    {
        const float gap = m_FarClipPlane - m_NearClipPlane;
        if (std::fabs(gap) < 0.01f)
            m_FarClipPlane = gap >= 0.0f ? m_NearClipPlane + 0.01f : m_NearClipPlane - 0.01f;
    }
    else
    {
        if (m_NearClipPlane < 0.01f)
            m_NearClipPlane = 0.01f;
        if (m_FarClipPlane < m_NearClipPlane + 0.01f)
            m_FarClipPlane = m_NearClipPlane + 0.01f;
    }
    m_FieldOfView = AwayFromZero(m_FieldOfView);
    m_AspectRatio = AwayFromZero(m_AspectRatio);
    m_OrthographicSize = AwayFromZero(m_OrthographicSize);
}

void Projector::SetOrthographicSize(float v)
{
    m_OrthographicSize = v;
    CheckConsistency();
}

Material* Projector::GetMaterial() const
{
    return dynamic_cast<Material*>(m_Material.Resolve());
}

int32_t Projector::ComputeRenderQueue() const
{
    Material* material = GetMaterial();
    if (material == nullptr)
        return kDefaultQueue;
    const int32_t queue = material->GetActualRenderQueue();
    return queue == 2000 ? kDefaultQueue : queue;
}

void Projector::AddToManager()
{
    RenderManager::ProjectorMap& map = GetRenderManager().GetProjectors();
    for (auto it = map.begin(); it != map.end();)
        it = it->second == this ? map.erase(it) : std::next(it);
    map.emplace(ComputeRenderQueue(), this);
}

void Projector::RemoveFromManager()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    RenderManager::ProjectorMap& map = manager->GetProjectors();
    for (auto it = map.begin(); it != map.end();)
        it = it->second == this ? map.erase(it) : std::next(it);
}

void Projector::ComputeMatrices(Matrix4x4f& projector, Matrix4x4f& distance, Matrix4x4f& clip,
                                Matrix4x4f& viewProjection) const
{
    Matrix4x4f w;
    w.SetIdentity();
    if (GameObject* go = GetGameObjectPtr())
        if (Transform* t = static_cast<Transform*>(go->GetTransformComponent()))
            w = t->GetWorldToLocalMatrixNoScale();
    Matrix4x4f p;
    if (m_Orthographic)
        p.SetOrtho(-m_AspectRatio * m_OrthographicSize, m_AspectRatio * m_OrthographicSize, -m_OrthographicSize,
                   m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    else
        p.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    const Matrix4x4f z = Scale(1, 1, -1);
    const Matrix4x4f pzw = Mul(Mul(p, z), w);
    projector = Mul(Mul(Mul(Translate(0.5f, 0.5f, 0), p), Mul(z, Scale(0.5f, 0.5f, 1))), w);
    Matrix4x4f x;
    x.SetIdentity();
    x.Get(0, 0) = 0.0f;
    x.Get(0, 2) = 1.0f;
    const float invFar = 1.0f / m_FarClipPlane;
    distance = Mul(Mul(x, Scale(invFar, invFar, invFar)), w);
    const float invRange = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    clip = Mul(Mul(Mul(x, Scale(invRange, invRange, invRange)),
                   Translate(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane)),
               w);
    viewProjection = pzw;
}

int32_t Projector::AddProjectorNode(int32_t renderQueue, uint32_t nodeIndex, RenderNodeQueue& queue,
                                    uint32_t rendererNodes, uint32_t cameraCullingMask, bool replacementShader)
{
    Material* material = GetMaterial();
    GameObject* go = GetGameObjectPtr();
    if (material == nullptr || go == nullptr || replacementShader ||
        (cameraCullingMask & (1u << (go->GetLayer() & 31u))) == 0)
        return 0;
    ProjectorNodeRecord record;
    ComputeMatrices(record.projector, record.distance, record.clip, record.viewProjection);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(record.viewProjection, planes);

    dynamic_array<uint32_t> receivers(kMemTempJobAlloc);
    const uint32_t scanned = std::min(rendererNodes, queue.GetNodeCount());
    for (uint32_t n = 0; n < scanned; ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        if (node.nodeKind != 0 || (m_IgnoreLayers.m_Bits & (1u << (node.layer & 31u))) != 0)
            continue;
        if (IntersectAABBFrustum(node.rendererData.m_WorldAABB, planes))
            receivers.push_back(n);
    }
    if (receivers.empty())
        return 0;

    const size_t listBytes = (sizeof(uint32_t) * receivers.size() + 7) & ~size_t(7);
    uint8_t* memory = static_cast<uint8_t*>(
        LabeledMalloc(listBytes + sizeof(ProjectorNodeRecord), 16, kMemRenderer, 0, __FILE__, __LINE__));
    auto* stored = new (memory + listBytes) ProjectorNodeRecord(record);
    stored->receivers = reinterpret_cast<uint32_t*>(memory);
    std::copy(receivers.begin(), receivers.end(), stored->receivers);
    stored->receiverCount = int32_t(receivers.size());
    stored->material = material;
    stored->subShader = 0;
    stored->passCount = material->GetPassCount();
    stored->sharedMaterial = material->AcquireSharedMaterialData();

    dynamic_array<RenderNode>& nodes = queue.GetNodeStorage();
    if (nodes.size() <= nodeIndex)
        nodes.resize_uninitialized(nodeIndex + 1);
    RenderNode& node = nodes[nodeIndex];
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    node.nodeKind = 1;
    node.layer = uint32_t(renderQueue);
    node.kindData = stored;
    node.cleanup = &ReleaseProjectorNode;
    node.rendererData.m_WorldMatrix.SetIdentity();
    return 1;
}

uint32_t AppendProjectorNodes(RenderNodeQueue& queue, uint32_t rendererNodes)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr || manager->GetProjectors().empty())
        return 0;
    Camera* camera = manager->GetCurrentCamera();
    if (camera == nullptr)
        return 0;
    uint32_t added = 0;
    for (auto& entry : manager->GetProjectors())
        added += uint32_t(entry.second->AddProjectorNode(entry.first, rendererNodes + added, queue, rendererNodes,
                                                         camera->GetCullingMask(), false));
    return added;
}

void DrawProjectorNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* passState)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto* record = static_cast<const ProjectorNodeRecord*>(node.kindData);
    if (record == nullptr || passState == nullptr || !IsGfxDevice() || record->sharedMaterial == nullptr)
        return;
    Shader* shader = record->sharedMaterial->shader;
    Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return;
    GlobalShaderState& state = *static_cast<GlobalShaderState*>(passState);
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    int projectorIndex = -1, distanceIndex = -1, clipIndex = -1;
    FindBuiltinMatrixParam("quellin_Projector", projectorIndex);
    FindBuiltinMatrixParam("quellin_ProjectorDistance", distanceIndex);
    FindBuiltinMatrixParam("quellin_ProjectorClip", clipIndex);
    Velmar::SubShader& sub = *runtime->subShaders[0];
    for (int32_t r = 0; r < record->receiverCount; ++r)
    {
        const RenderNode& receiver = queue.GetNode(record->receivers[r]);
        const Matrix4x4f& world = receiver.rendererData.m_WorldMatrix;
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        if (projectorIndex >= 0)
            values.matrices[projectorIndex] = Mul(record->projector, world);
        if (distanceIndex >= 0)
            values.matrices[distanceIndex] = Mul(record->distance, world);
        if (clipIndex >= 0)
            values.matrices[clipIndex] = Mul(record->clip, world);
        if (receiver.drawOne == nullptr)
            continue;
        for (Velmar::Pass* pass : sub.passes)
        {
            device.SetWorldMatrixAndType(world, uint32_t(receiver.rendererData.m_TransformType));
            if (record->sharedMaterial->ApplyPass(state, shader, *pass, nullptr, nullptr) == nullptr)
                continue;
            for (int32_t slot = 0; slot < receiver.materialCount; ++slot)
            {
                if (SlotIgnoresProjector(receiver, slot))
                    continue;
                const uint32_t count = receiver.rendererData.m_StaticBatchSubMeshCount;
                const uint32_t first = receiver.rendererData.m_StaticBatchFirstSubMesh;
                const uint32_t i = count != 0 && uint32_t(slot) >= count ? count - 1 : uint32_t(slot);
                device.SetWorldMatrixAndType(world, uint32_t(receiver.rendererData.m_TransformType));
                receiver.drawOne(queue, record->receivers[r], nullptr, int32_t(first + i));
            }
        }
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
