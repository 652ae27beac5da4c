// Light probe proxy volumes: the component's box and grid, the SH jobs that fill its 3D texture,
// and the manager that updates every volume once a frame.
#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureFormat.h"

IMPLEMENT_OBJECT_CLASS(LightProbeProxyVolume, 259, "")
IMPLEMENT_OBJECT_SERIALIZE(LightProbeProxyVolume)

namespace
{
constexpr uint32_t kHideAndDontSave = 61;
constexpr const char* kTextureName = "LPPV_SHCoefficients";
constexpr float kMinDensity = 0.01f;
constexpr float kMaxDensity = 1.0f;

LightProbeProxyVolumeManager* s_Manager = nullptr;

bool IsUnset(const Vector3f& size)
{
    const float inf = std::numeric_limits<float>::infinity();
    return size.x == inf && size.y == inf && size.z == inf;
}

bool IsPowerOfTwo(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

Matrix4x4f Translation(const Vector3f& v)
{
    Matrix4x4f m;
    m.SetTranslate(v);
    return m;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    MultiplyMatrices4x4(a, b, r);
    return r;
}

// Box of the corners of `box` under `matrix`.
AABB TransformCorners(const AABB& box, const Matrix4x4f& matrix)
{
    AABB out;
    TransformAABBByCorners(box, matrix, out);
    return out;
}

void Grow(AABB& box, bool& empty, const AABB& add)
{
    if (empty)
    {
        box = add;
        empty = false;
        return;
    }
    Vector3f corners[8];
    add.GetCorners(corners);
    for (const Vector3f& c : corners)
        box.Encapsulate(c);
}

// The enlarged extents of corner placement: the outer probes then lie on the box faces.
Vector3f GridExtents(const Vector3f& extents, const int32_t resolution[3], int32_t positionMode)
{
    if (positionMode != LightProbeProxyVolume::kProbesOnCellCorners)
        return extents;
    Vector3f e = extents;
    for (int axis = 0; axis < 3; ++axis)
    {
        const int32_t r = resolution[axis];
        if (r > 1)
            e[axis] = extents[axis] * float(r) / float(r - 1);
    }
    return e;
}

// ---- the SH jobs ----------------------------------------------------------------------------------

struct ProbeEntry
{
    Vector3f position;
    uint32_t texel[3]; // red, green, blue vector (float4 index)
};

// What every batch reads: the scene's probes (read only while the jobs run).
struct ProbeContext
{
    TetrahedraView view;
    const SphericalHarmonicsL2* coefficients = nullptr;
    int32_t probeCount = 0;
    bool format6Order = true;
};

struct ProbeBatch
{
    ProbeContext context;
    int32_t hint = -1;
    float* texels = nullptr;
    ProbeEntry entries[LightProbeProxyVolume::kProbesPerBatch];
    int32_t count = 0;
};

struct ProbeJobs
{
    dynamic_array<ProbeBatch> batches;
    ProbeJobs() : batches(kMemTempJobAlloc) {}
};

void InterpolateAt(const ProbeContext& context, const Vector3f& position, int32_t& hint, SphericalHarmonicsL2& out)
{
    out.SetZero();
    if (context.view.cellCount <= 0 || context.coefficients == nullptr)
        return;
    float weights[4], t;
    FindTetrahedron(context.view, position, hint, weights, t);
    if (hint < 0 || hint >= context.view.cellCount)
        return;
    const Tetrahedron& cell = context.view.cells[hint];
    const int corners = cell.indices[3] < 0 ? 3 : 4;
    for (int i = 0; i < corners; ++i)
    {
        const int32_t p = cell.indices[i];
        if (p >= 0 && p < context.probeCount)
            out.AddWeighted(context.coefficients[p], weights[i]);
    }
}

void ComputeProbeBatch(void* userData, uint32_t index)
{
    ProbeBatch& batch = static_cast<ProbeJobs*>(userData)->batches[index];
    // Each probe continues the walk from the previous one's cell: neighbours in the grid are
    // neighbours among the tetrahedra.
    int32_t hint = batch.hint;
    for (int32_t e = 0; e < batch.count; ++e)
    {
        const ProbeEntry& entry = batch.entries[e];
        SphericalHarmonicsL2 sh;
        InterpolateAt(batch.context, entry.position, hint, sh);
        for (int32_t channel = 0; channel < 3; ++channel)
            ProxyVolumeTexelOfChannel(sh, channel, batch.context.format6Order,
                                      batch.texels + size_t(entry.texel[channel]) * 4);
    }
}
} // namespace

// ---- free functions ---------------------------------------------------------------------------------

bool IsLightProbeProxyVolumeSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.supports3DTextures &&
           (caps.supportsTextureFormat[kTexFormatARGBFloat] || caps.supportsTextureFormat[kTexFormatRGBAFloat]) &&
           caps.shaderLevel >= 40;
}

int32_t CalculateProxyVolumeResolution(float size, float density)
{
    density = std::clamp(std::isnan(density) ? kMinDensity : density, kMinDensity, kMaxDensity);
    const float product = std::floor(size * density + 0.5f);
    // Anything beyond the cap rounds to the cap's neighbourhood anyway.
    const int64_t n = !(product > 0.0f) ? 0 : product > 65536.0f ? 65536 : int64_t(product);
    int64_t p = 1;
    while (p < n)
        p <<= 1;
    // Nearer of p/2 and p; a tie goes to p.
    const int64_t result = 2 * n - p < 2 * p - 2 * n ? p / 2 : p;
    return result < 2 ? 1 : int32_t(result);
}

Vector3f GetProxyVolumeProbePosition(const LightProbeProxyVolumeGrid& grid, int32_t i, int32_t j, int32_t k)
{
    const Vector3f minimum = grid.box.GetMin();
    const Vector3f size = grid.box.m_Extent * 2.0f;
    const int32_t index[3] = {i, j, k};
    Vector3f p;
    for (int axis = 0; axis < 3; ++axis)
        p[axis] = minimum[axis] + (float(index[axis]) + 0.5f) / float(grid.resolution[axis]) * size[axis];
    return grid.transformPositions ? grid.volumeToWorld.MultiplyPoint3(p) : p;
}

void ProxyVolumeTexelOfChannel(const SphericalHarmonicsL2& sh, int32_t channel, bool format6Order, float out[4])
{
    const auto L = [&](int k) { return sh.GetCoefficient(channel, k); };
    const float constant = L(0) - L(6);
    if (format6Order)
    {
        out[0] = L(3);
        out[1] = L(1);
        out[2] = L(2);
        out[3] = constant;
    }
    else
    {
        out[0] = constant;
        out[1] = L(3);
        out[2] = L(1);
        out[3] = L(2);
    }
}

Object* FindObjectByInstanceID(int32_t instanceID)
{
    // Only what is in memory: a render must not load an anchor.
    return Object::IDToPointerInMap(instanceID);
}

int32_t ProxyVolumeIndexForRenderer(const BaseRenderer& renderer)
{
    if (s_Manager == nullptr || renderer.GetLightProbeUsage() != 2)
        return -1;
    const auto volumeOn = [](const GameObject* go) -> const LightProbeProxyVolume* {
        return go != nullptr ? go->QueryComponent<LightProbeProxyVolume>() : nullptr;
    };
    const LightProbeProxyVolume* volume = nullptr;
    if (renderer.GetRendererType() <= 8)
        if (const auto* component =
                dynamic_cast<const Component*>(FindObjectByInstanceID(renderer.GetRendererInstanceID())))
            volume = volumeOn(component->GetGameObjectPtr());
    if (volume == nullptr || volume->GetManagerIndex() < 0)
        volume =
            volumeOn(dynamic_cast<const GameObject*>(FindObjectByInstanceID(renderer.GetLightProbeVolumeOverride())));
    if (volume == nullptr || volume->GetManagerIndex() < 0 ||
        volume->GetManagerIndex() >= int32_t(s_Manager->GetRenderData().size()))
        return -1;
    return volume->GetManagerIndex();
}

// ---- the component ---------------------------------------------------------------------------------

LightProbeProxyVolume::LightProbeProxyVolume(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Box(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f))
    , m_LastWorldBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
    , m_Resolution{1, 1, 1}
    , m_ManagerIndex(-1)
    , m_Dirty(1)
    , m_WarnedTextureSize(false)
    , m_CurrentTexture(0)
{
    ResetToDefaults();
}

LightProbeProxyVolume::~LightProbeProxyVolume()
{
}

void LightProbeProxyVolume::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_BoundingBoxMode = kBoxAutomaticLocal;
    m_ResolutionMode = kResolutionAutomatic;
    m_RefreshMode = kRefreshAutomatic;
    m_CustomResolution[0] = m_CustomResolution[1] = m_CustomResolution[2] = 4;
    m_ProbeDensity = 1.0f;
    const float inf = std::numeric_limits<float>::infinity();
    m_BoundingBoxSize = Vector3f(inf, inf, inf);
    m_BoundingBoxOrigin = Vector3f(0, 0, 0);
    m_ProbePositionMode = kProbesOnCellCorners;
    m_Dirty = 1;
}

void LightProbeProxyVolume::CheckConsistency()
{
    Super::CheckConsistency();
    for (int32_t& r : m_CustomResolution)
        r = std::clamp(r, 1, kMaxResolution);
    m_ProbeDensity = std::isnan(m_ProbeDensity) ? kMinDensity : std::clamp(m_ProbeDensity, kMinDensity, kMaxDensity);
    if (!IsUnset(m_BoundingBoxSize))
        for (int axis = 0; axis < 3; ++axis)
        {
            float& s = m_BoundingBoxSize[axis];
            s = std::isnan(s) ? 0.0f : std::max(s, 0.0f);
        }
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(m_BoundingBoxOrigin[axis]))
            m_BoundingBoxOrigin[axis] = 0.0f;
}

void LightProbeProxyVolume::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    m_Dirty = 1;
}

void LightProbeProxyVolume::AddToManager()
{
    if (s_Manager != nullptr)
        s_Manager->Add(*this);
    m_Dirty = 1;
}

void LightProbeProxyVolume::RemoveFromManager()
{
    if (s_Manager != nullptr)
        s_Manager->Remove(*this);
    m_ManagerIndex = -1;
}

void LightProbeProxyVolume::CleanupBeforeDestroy()
{
    DestroyTextures();
    Super::CleanupBeforeDestroy();
}

void LightProbeProxyVolume::MarkDirtyIfAutomatic()
{
    // Volumes refreshed on request keep their SH until asked, whatever changed.
    if (m_RefreshMode == kRefreshAutomatic)
        m_Dirty = 1;
}

void LightProbeProxyVolume::SetBoundingBoxMode(int32_t mode)
{
    m_BoundingBoxMode = mode;
    MarkDirtyIfAutomatic();
}

void LightProbeProxyVolume::SetResolutionMode(int32_t mode)
{
    m_ResolutionMode = mode;
    MarkDirtyIfAutomatic();
}

void LightProbeProxyVolume::SetProbePositionMode(int32_t mode)
{
    m_ProbePositionMode = mode;
    MarkDirtyIfAutomatic();
}

void LightProbeProxyVolume::SetCustomResolution(int32_t x, int32_t y, int32_t z)
{
    m_CustomResolution[0] = x;
    m_CustomResolution[1] = y;
    m_CustomResolution[2] = z;
    CheckConsistency();
    MarkDirtyIfAutomatic();
}

void LightProbeProxyVolume::SetProbeDensity(float density)
{
    m_ProbeDensity = density;
    CheckConsistency();
    MarkDirtyIfAutomatic();
}

void LightProbeProxyVolume::SetBoundingBoxSize(const Vector3f& size)
{
    m_BoundingBoxSize = size;
    CheckConsistency();
    MarkDirtyIfAutomatic();
}

void LightProbeProxyVolume::SetBoundingBoxOrigin(const Vector3f& origin)
{
    m_BoundingBoxOrigin = origin;
    CheckConsistency();
    MarkDirtyIfAutomatic();
}

void LightProbeProxyVolume::CollectRenderers(dynamic_array<Renderer*>& out, bool firstOnly) const
{
    const GameObject* root = GetGameObjectPtr();
    if (root == nullptr)
        return;
    // Depth first: an object's own components, then its children in order.
    dynamic_array<const GameObject*> stack(kMemTempAlloc);
    stack.push_back(root);
    while (!stack.empty())
    {
        const GameObject* go = stack.back();
        stack.pop_back();
        if (go->IsActiveInHierarchy())
            for (int32_t c = 0; c < go->GetComponentCount(); ++c)
            {
                Component& component = go->GetComponentAtIndex(c);
                if (!component.IsDerivedFrom(TypeOf<Renderer>()))
                    continue;
                Renderer& renderer = static_cast<Renderer&>(component);
                if (renderer.GetLightProbeUsage() != 2)
                    continue;
                out.push_back(&renderer);
                if (firstOnly)
                    return;
            }
        const Transform* transform = go->QueryComponent<Transform>();
        if (transform == nullptr)
            continue;
        for (int32_t child = transform->GetChildrenCount() - 1; child >= 0; --child)
            if (const GameObject* childObject = transform->GetChild(child).GetGameObjectPtr())
                stack.push_back(childObject);
    }
}

AABB LightProbeProxyVolume::ComputeAutomaticLocalBounds(const dynamic_array<Renderer*>& renderers) const
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    const Matrix4x4f worldToLocal = transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
    AABB box(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    bool empty = true;
    for (Renderer* renderer : renderers)
    {
        AABB world;
        renderer->GetWorldAABB(world); // refreshes dirty bounds first
        const Vector3f& e = world.m_Extent;
        if (e.x * e.x + e.y * e.y + e.z * e.z <= 1.1920929e-7f)
            continue;
        Grow(box, empty, TransformCorners(world, worldToLocal));
    }
    return box;
}

Matrix4x4f LightProbeProxyVolume::GetVolumeToWorld() const
{
    if (m_BoundingBoxMode == kBoxAutomaticWorld)
        return Matrix4x4f::identity;
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    const Matrix4x4f localToWorld = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    if (m_BoundingBoxMode == kBoxCustom)
        return Multiply(localToWorld, Translation(m_BoundingBoxOrigin));
    return localToWorld;
}

Vector3f LightProbeProxyVolume::GetResolutionScale() const
{
    if (m_BoundingBoxMode == kBoxAutomaticWorld)
        return Vector3f(1, 1, 1);
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return Vector3f(1, 1, 1);
    const Vector3f s = transform->GetLocalScale();
    return Vector3f(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
}

void LightProbeProxyVolume::UpdateBounds()
{
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    if (m_BoundingBoxMode == kBoxCustom)
    {
        if (IsUnset(m_BoundingBoxSize))
        {
            CollectRenderers(renderers, false);
            const AABB automatic = ComputeAutomaticLocalBounds(renderers);
            m_BoundingBoxSize = automatic.m_Extent * 2.0f;
            m_BoundingBoxOrigin = automatic.m_Center;
        }
        m_Box = AABB(Vector3f(0, 0, 0), m_BoundingBoxSize * 0.5f);
    }
    else
    {
        CollectRenderers(renderers, false);
        if (m_BoundingBoxMode == kBoxAutomaticWorld)
        {
            AABB box;
            bool empty = true;
            for (Renderer* renderer : renderers)
            {
                AABB world;
                renderer->GetWorldAABB(world);
                const Vector3f& e = world.m_Extent;
                if (e.x * e.x + e.y * e.y + e.z * e.z <= 1.1920929e-7f)
                    continue;
                Grow(box, empty, world);
            }
            if (empty)
            {
                const Transform* transform =
                    GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
                box = AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0),
                           Vector3f(0.5f, 0.5f, 0.5f));
            }
            m_Box = box;
        }
        else
            m_Box = ComputeAutomaticLocalBounds(renderers);
    }

    const AABB world = TransformCorners(m_Box, GetVolumeToWorld());
    if (m_RefreshMode == kRefreshAutomatic && world != m_LastWorldBounds)
        m_Dirty = 1;
    m_LastWorldBounds = world;
}

void LightProbeProxyVolume::UpdateResolution()
{
    int32_t resolution[3];
    if (m_ResolutionMode != kResolutionAutomatic)
        for (int axis = 0; axis < 3; ++axis)
            resolution[axis] = m_CustomResolution[axis] < 2 ? 1 : m_CustomResolution[axis];
    else
    {
        const Vector3f scale = GetResolutionScale();
        for (int axis = 0; axis < 3; ++axis)
            resolution[axis] =
                CalculateProxyVolumeResolution(2.0f * m_Box.m_Extent[axis] * scale[axis], m_ProbeDensity);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        if (m_RefreshMode == kRefreshAutomatic && resolution[axis] != m_Resolution[axis])
            m_Dirty = 1;
        m_Resolution[axis] = std::min(resolution[axis], kMaxResolution);
    }
}

Texture3D* LightProbeProxyVolume::GetTexture(int32_t slot) const
{
    return slot == 0 || slot == 1 ? m_Textures[slot].Resolve() : nullptr;
}

Texture3D* LightProbeProxyVolume::GetTexture() const
{
    return GetTexture(m_CurrentTexture);
}

void LightProbeProxyVolume::DestroyTextures()
{
    for (PPtr<Texture3D>& slot : m_Textures)
    {
        if (Texture3D* texture = slot.Resolve())
            DestroyObjectChecked(texture, true);
        slot = PPtr<Texture3D>();
    }
}

void LightProbeProxyVolume::EnsureTextures()
{
    const int32_t width = 4 * m_Resolution[0], height = m_Resolution[1], depth = m_Resolution[2];
    for (PPtr<Texture3D>& slot : m_Textures)
    {
        Texture3D* texture = slot.Resolve();
        if (texture != nullptr &&
            (texture->GetDataWidth() != width || texture->GetDataHeight() != height || texture->GetDepth() != depth))
        {
            DestroyObjectChecked(texture, true);
            texture = nullptr;
        }
        if (texture != nullptr)
        {
            slot = PPtr<Texture3D>(texture);
            continue;
        }
        slot = PPtr<Texture3D>();
        // Volume textures are powers of two on every side; a custom resolution that is not one
        // leaves the volume without SH (renderers take the default volume) instead of failing
        // each frame.
        if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
        {
            if (!m_WarnedTextureSize)
                LogMessage("Light probe proxy volume resolution must be a power of two on every axis", 0, __FILE__,
                           __LINE__, kLogModeWarning, GetInstanceID());
            m_WarnedTextureSize = true;
            continue;
        }
        m_WarnedTextureSize = false;
        texture =
            static_cast<Texture3D*>(Object::Produce(TypeOf<Texture3D>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (texture == nullptr)
            continue;
        texture->ResetToDefaults();
        texture->SetHideFlags(kHideAndDontSave);
        texture->SetName(kTextureName);
        GLTextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = kTexFilterBilinear;
        settings.m_Aniso = 0;
        settings.m_WrapMode = kTexWrapClamp;
        if (!texture->InitTexture(width, height, depth, kTexFormatARGBFloat, false))
        {
            DestroyObjectChecked(texture, true);
            continue;
        }
        // Texels nobody writes (the last quarter of each row) read as zero.
        std::memset(texture->GetData(), 0, texture->GetDataSize());
        texture->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
        slot = PPtr<Texture3D>(texture);
    }
}

LightProbeProxyVolumeGrid LightProbeProxyVolume::GetGrid() const
{
    LightProbeProxyVolumeGrid grid;
    for (int axis = 0; axis < 3; ++axis)
        grid.resolution[axis] = m_Resolution[axis];
    grid.box = AABB(m_Box.m_Center, GridExtents(m_Box.m_Extent, m_Resolution, m_ProbePositionMode));
    grid.volumeToWorld = GetVolumeToWorld();
    grid.transformPositions = m_BoundingBoxMode != kBoxAutomaticWorld;
    return grid;
}

void LightProbeProxyVolume::ComputeSH()
{
    m_CurrentTexture ^= 1;
    Texture3D* texture = GetTexture();
    if (texture == nullptr || texture->GetData() == nullptr)
        return;
    float* texels = reinterpret_cast<float*>(texture->GetData());

    ProbeContext context;
    const LightProbes* probes = GetSceneLightProbes();
    if (probes != nullptr && probes->GetProbeCount() > 0)
    {
        context.view = probes->GetTetrahedraView();
        context.coefficients = probes->GetCoefficients().data();
        context.probeCount = int32_t(probes->GetCoefficients().size());
    }
    context.format6Order = GetGraphicsCaps().supportsTextureFormat[kTexFormatARGBFloat];

    int32_t hint = -1;
    dynamic_array<Renderer*> first(kMemTempAlloc);
    CollectRenderers(first, true);
    if (!first.empty())
        hint = first[0]->GetRendererData().m_TetrahedronHint;

    const LightProbeProxyVolumeGrid grid = GetGrid();
    const int32_t rx = m_Resolution[0], ry = m_Resolution[1], rz = m_Resolution[2];
    const int32_t total = rx * ry * rz;
    const int32_t batchCount = (total + kProbesPerBatch - 1) / kProbesPerBatch;
    ProbeJobs jobs;
    jobs.batches.resize_initialized(size_t(batchCount));
    int32_t n = 0;
    for (int32_t k = 0; k < rz; ++k)
        for (int32_t j = 0; j < ry; ++j)
            for (int32_t i = 0; i < rx; ++i, ++n)
            {
                ProbeBatch& batch = jobs.batches[size_t(n / kProbesPerBatch)];
                if (batch.count == 0)
                {
                    batch.context = context;
                    batch.hint = hint;
                    batch.texels = texels;
                }
                ProbeEntry& entry = batch.entries[batch.count++];
                entry.position = GetProxyVolumeProbePosition(grid, i, j, k);
                const uint32_t red = uint32_t((k * ry + j) * 4 * rx + i);
                entry.texel[0] = red;
                entry.texel[1] = red + uint32_t(rx);
                entry.texel[2] = red + uint32_t(2 * rx);
            }
    if (GetJobQueue() == nullptr)
    {
        for (int32_t b = 0; b < batchCount; ++b)
            ComputeProbeBatch(&jobs, uint32_t(b));
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, &ComputeProbeBatch, &jobs, batchCount, nullptr);
    WaitForJobFence(fence);
}

void LightProbeProxyVolume::UploadTexture()
{
    if (Texture3D* texture = GetTexture())
        texture->Apply(false);
}

LightProbeProxyVolumeRenderData LightProbeProxyVolume::GetRenderData() const
{
    LightProbeProxyVolumeRenderData data;
    const Texture3D* texture = GetTexture();
    data.localSpace = m_BoundingBoxMode != kBoxAutomaticWorld;
    const LightProbeProxyVolumeGrid grid = GetGrid();
    data.boxCenter = grid.box.m_Center;
    data.boxExtents = grid.box.m_Extent;
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    const Matrix4x4f worldToLocal = transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
    data.worldToVolume =
        m_BoundingBoxMode == kBoxCustom ? Multiply(Translation(-m_BoundingBoxOrigin), worldToLocal) : worldToLocal;
    if (texture == nullptr)
        return data;
    data.valid = true;
    data.textureID = int32_t(texture->GetTextureID());
    data.texelSizeX = 1.0f / float(texture->GetDataWidth());
    return data;
}

// ---- the manager -----------------------------------------------------------------------------------

LightProbeProxyVolumeManager::LightProbeProxyVolumeManager() : m_Volumes(kMemRenderer), m_RenderData(kMemRenderer)
{
    GetGlobalCallbacks().lightProbesChanged.Register(&LightProbeProxyVolumeManager::LightProbesChangedCallback);
}

LightProbeProxyVolumeManager::~LightProbeProxyVolumeManager()
{
    GetGlobalCallbacks().lightProbesChanged.Unregister(&LightProbeProxyVolumeManager::LightProbesChangedCallback);
    for (LightProbeProxyVolume* volume : m_Volumes)
        volume->SetManagerIndex(-1);
}

void LightProbeProxyVolumeManager::LightProbesChangedCallback()
{
    if (s_Manager != nullptr)
        s_Manager->OnLightProbesChanged();
}

void LightProbeProxyVolumeManager::OnLightProbesChanged()
{
    for (LightProbeProxyVolume* volume : m_Volumes)
        if (volume->GetRefreshMode() == LightProbeProxyVolume::kRefreshAutomatic)
            volume->MarkDirty();
}

void LightProbeProxyVolumeManager::Add(LightProbeProxyVolume& volume)
{
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) == m_Volumes.end())
        m_Volumes.push_back(&volume);
}

void LightProbeProxyVolumeManager::Remove(LightProbeProxyVolume& volume)
{
    auto it = std::find(m_Volumes.begin(), m_Volumes.end(), &volume);
    if (it != m_Volumes.end())
        m_Volumes.erase(it);
    // Indices handed out this frame stay valid until the next update rebuilds them.
}

void LightProbeProxyVolumeManager::Update()
{
    if (m_Volumes.empty())
    {
        m_RenderData.clear();
        return;
    }
    m_RenderData.clear();
    const LightmapSettings* lightmaps = GetLightmapSettings();
    m_Supported = lightmaps != nullptr && lightmaps->HasLightProbes() && IsLightProbeProxyVolumeSupported();
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        LightProbeProxyVolume& volume = *m_Volumes[i];
        // Node indices are 16 bits with 0xFFFF meaning none.
        volume.SetManagerIndex(i < 0x7FFF ? int16_t(i) : int16_t(-1));
        volume.UpdateBounds();
        volume.UpdateResolution();
        if (m_Supported && (volume.GetRefreshMode() == LightProbeProxyVolume::kRefreshEveryFrame || volume.IsDirty()))
        {
            volume.EnsureTextures();
            volume.ComputeSH();
            volume.UploadTexture();
            volume.ClearDirty();
        }
        m_RenderData.push_back(volume.GetRenderData());
    }
}

void CreateLightProbeProxyVolumeManager()
{
    if (s_Manager == nullptr)
        s_Manager = new LightProbeProxyVolumeManager();
}

void DestroyLightProbeProxyVolumeManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager()
{
    return s_Manager;
}
