#include "Runtime/Camera/Probes/ReflectionProbeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Probes/CubemapFilters.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
ReflectionProbeManager* s_Manager = nullptr;

constexpr int32_t kMinResolution = 16;
constexpr int32_t kMaxResolution = 2048;
constexpr int32_t kAllFaces = 63;
// Hidden in the hierarchy and the inspector, never saved.
constexpr uint32_t kHideAndDontSave = 61;

Texture* TextureOf(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

Transform* TransformOf(const GameObject* gameObject)
{
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

int32_t CurrentFrame()
{
    return GetGameClock().GetFrameCount();
}

struct Candidate
{
    int32_t index;
    float weight;
    int32_t importance;
    float distance; // squared, box centre to the renderer's centre
};

void FillSample(const ReflectionProbeData& data, int32_t index, ReflectionProbeSample& out)
{
    const AABB& box = data.cubeBoxes[index];
    const ReflectionProbeCubeSample& sample = data.cubeSamples[index];
    out.boxCenter = box.GetCenter();
    out.boxExtents = box.GetExtent();
    out.textureID = sample.textureID;
    out.hdrDecode = sample.hdrDecode;
    out.probePosition = sample.probePosition;
    out.boxProjection = sample.boxProjection;
}

// The box grows to hold the renderer's corners so that box projection never samples from
// outside the box it projects onto.
void EncloseBounds(ReflectionProbeSample& sample, const AABB& bounds)
{
    Vector3f lo = sample.boxCenter - sample.boxExtents;
    Vector3f hi = sample.boxCenter + sample.boxExtents;
    const Vector3f bLo = bounds.GetMin(), bHi = bounds.GetMax();
    lo = Vector3f(std::min(lo.x, bLo.x), std::min(lo.y, bLo.y), std::min(lo.z, bLo.z));
    hi = Vector3f(std::max(hi.x, bHi.x), std::max(hi.y, bHi.y), std::max(hi.z, bHi.z));
    sample.boxCenter = (lo + hi) * 0.5f;
    sample.boxExtents = (hi - lo) * 0.5f;
}

// A cross-fade at weight 1 copies every face and mip; without its shader the device copies.
void CopyWholeTexture(RenderTexture& source, RenderTexture& destination)
{
    if (!CubemapBlend(&source, &source, &destination, 1.0f) && IsGfxDevice())
        GetGfxDevice().CopyTexture(source.GetTextureID(), destination.GetTextureID());
}

// A stable 128-bit key over the bytes that decide whether two probes can share targets.
void HashKey(const uint8_t* bytes, size_t size, uint64_t out[2])
{
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (size_t i = 0; i < size; ++i)
    {
        a = (a ^ bytes[i]) * 0x100000001b3ull;
        b = (b ^ bytes[i]) * 0x1000193ull + (b >> 29);
    }
    out[0] = a;
    out[1] = b;
}
} // namespace

// ---- the probe record ------------------------------------------------------------------------------

int32_t ReflectionProbe::GetTexture() const
{
    switch (mode)
    {
        case kModeCustom: return customTexture.GetInstanceID();
        case kModeRealtime:
            if (targetTexture.Resolve() != nullptr)
                return targetTexture.GetInstanceID();
            return realtimeTextureValid ? realtimeTexture.GetInstanceID() : 0;
        case kModeBaked: return bakedTexture.GetInstanceID();
        default: LogErrorMessage(FormatString("Unknown probe mode: %d", mode)); return 0;
    }
}

Vector3f ReflectionProbe::GetPosition() const
{
    const Transform* transform = TransformOf(gameObject);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// ---- value records ----------------------------------------------------------------------------------

void ClearReflectionProbeBlend(ReflectionProbeBlend& blend)
{
    std::memset(static_cast<void*>(&blend), 0, sizeof(blend));
}

bool ReflectionProbeBlendsEqual(const ReflectionProbeBlend& a, const ReflectionProbeBlend& b)
{
    for (int i = 0; i < 2; ++i)
    {
        const ReflectionProbeSample& x = a.probes[i];
        const ReflectionProbeSample& y = b.probes[i];
        if (x.textureID != y.textureID || !(x.boxCenter == y.boxCenter) || !(x.boxExtents == y.boxExtents) ||
            !(x.hdrDecode == y.hdrDecode) || !(x.probePosition == y.probePosition) ||
            x.boxProjection != y.boxProjection)
            return false;
    }
    return a.weight == b.weight;
}

ReflectionProbeData::ReflectionProbeData()
{
    ClearReflectionProbeBlend(defaultBlend);
}

Vector4f GetReflectionTextureDecode(const Texture* texture, float intensity)
{
    const bool linear = IsActiveColorSpaceLinear();
    if (texture == nullptr)
        return GetTextureDecodeValuesWithIntensity(0, linear, linear ? 1 : 0, intensity);
    const int32_t colorSpace = linear ? texture->GetStoredColorSpace() : 0;
    return GetTextureDecodeValuesWithIntensity(texture->GetUsageMode(), linear, colorSpace, intensity);
}

Texture* ResolveReflectionTextureOrBlackCube(int32_t instanceID, bool& usedFallback)
{
    Texture* texture = TextureOf(instanceID);
    usedFallback = texture == nullptr;
    if (texture == nullptr)
        texture = builtintex::GetBlackCubeTexture();
    return texture;
}

// ---- the manager -----------------------------------------------------------------------------------

ReflectionProbeManager::ReflectionProbeManager()
{
    RebuildProbeData();
}

ReflectionProbeManager::~ReflectionProbeManager()
{
    for (ReflectionProbe* probe : m_Probes)
        probe->dataIndex = -1;
    ReleaseFreeRenderData(false);
    // Entries still busy belong to updates that will never finish: nothing will read them.
    for (ReflectionProbeRenderData* data : m_RenderDataPool)
        delete data;
    // The hidden camera is ours alone; nothing else can reach it.
    if (Camera* camera = m_ProbesCamera.Resolve())
        DestroyGameObjectHierarchy(camera->GetGameObject());
}

void ReflectionProbeManager::SetDefaultReflection(int32_t cubemapID, float intensity)
{
    m_DefaultReflection = cubemapID;
    m_DefaultIntensity = intensity;
    RebuildProbeData();
}

void ReflectionProbeManager::RegisterProbe(ReflectionProbe& probe)
{
    if (!IsRegistered(probe))
        m_Probes.push_back(&probe);
}

void ReflectionProbeManager::UnregisterProbe(ReflectionProbe& probe)
{
    auto it = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (it == m_Probes.end())
        return;
    m_Probes.erase(it);
    probe.dataIndex = -1;
    // Its requests cannot run once it is gone.
    for (size_t i = 0; i < m_DirectRequests.size();)
        if (m_DirectRequests[i].probe == &probe)
            m_DirectRequests.erase(m_DirectRequests.begin() + i);
        else
            ++i;
    m_TimeSlicedRequests.erase(std::remove_if(m_TimeSlicedRequests.begin(), m_TimeSlicedRequests.end(),
                                              [&](const ReflectionProbeUpdateRequest& r) { return r.probe == &probe; }),
                               m_TimeSlicedRequests.end());
    if (probe.renderData != nullptr)
    {
        probe.renderData->free = true;
        probe.renderData = nullptr;
    }
    probe.pending = false;
    probe.updateInProgress = false;
}

ReflectionProbe* ReflectionProbeManager::FindCubeProbe(const GameObject& gameObject) const
{
    for (ReflectionProbe* probe : m_Probes)
        if (probe->gameObject == &gameObject && probe->type == ReflectionProbe::kTypeCube)
            return probe;
    return nullptr;
}

bool ReflectionProbeManager::IsRegistered(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

void ReflectionProbeManager::RebuildProbeData()
{
    ReflectionProbeData& data = m_ProbeData;
    data.cubeBoxes.clear();
    data.cubeSamples.clear();
    data.planarFrames.clear();
    data.planarSamples.clear();
    data.cubeBoxes.reserve(m_Probes.size());
    data.cubeSamples.reserve(m_Probes.size());

    bool fallback = false;
    Texture* defaultTexture = ResolveReflectionTextureOrBlackCube(m_DefaultReflection, fallback);
    const float inf = std::numeric_limits<float>::infinity();
    ReflectionProbeSample sample;
    sample.boxCenter = Vector3f(0, 0, 0);
    sample.boxExtents = Vector3f(inf, inf, inf);
    sample.textureID = defaultTexture != nullptr ? int32_t(defaultTexture->GetTextureID()) : 0;
    sample.hdrDecode = GetReflectionTextureDecode(fallback ? nullptr : defaultTexture, m_DefaultIntensity);
    sample.probePosition = Vector3f(0, 0, 0);
    sample.boxProjection = 0.0f;
    data.defaultBlend.probes[0] = sample;
    data.defaultBlend.probes[1] = sample;
    data.defaultBlend.weight = 0.0f;

    for (ReflectionProbe* probe : m_Probes)
    {
        probe->dataIndex = -1;
        if (probe->type == ReflectionProbe::kTypeCube)
        {
            probe->dataIndex = int32_t(data.cubeBoxes.size());
            data.cubeBoxes.push_back(AABB());
            data.cubeSamples.push_back(ReflectionProbeCubeSample());
        }
        else if (probe->type == ReflectionProbe::kTypePlanar)
        {
            probe->dataIndex = int32_t(data.planarFrames.size());
            data.planarFrames.push_back(ReflectionProbePlanarFrame());
            data.planarSamples.push_back(ReflectionProbePlanarSample());
        }
        else
            continue;
        FillProbeEntries(*probe);
    }
}

void ReflectionProbeManager::FillProbeEntries(ReflectionProbe& probe)
{
    const int32_t index = probe.dataIndex;
    if (index < 0)
        return;
    Texture* texture = TextureOf(probe.GetTexture());
    const Transform* transform = TransformOf(probe.gameObject);
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    if (probe.type == ReflectionProbe::kTypeCube)
    {
        const Texture* shown = texture != nullptr ? texture : builtintex::GetBlackCubeTexture();
        const Vector3f size = probe.boxSize;
        m_ProbeData.cubeBoxes[index] =
            AABB(position + probe.boxOffset, Vector3f(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f);
        ReflectionProbeCubeSample& sample = m_ProbeData.cubeSamples[index];
        sample.textureID = shown != nullptr ? int32_t(shown->GetTextureID()) : 0;
        sample.hdrDecode = GetReflectionTextureDecode(texture, probe.intensity);
        sample.probePosition = position;
        sample.boxProjection = probe.boxProjection ? 1.0f : 0.0f;
        sample.importance = probe.importance;
        sample.blendDistance = std::max(probe.blendDistance, 0.0f);
        return;
    }
    const Texture* shown = texture != nullptr ? texture : builtintex::GetBlackTexture();
    const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf(0, 0, 0, 1);
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    ReflectionProbePlanarFrame& frame = m_ProbeData.planarFrames[index];
    frame.position = position;
    frame.forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
    ReflectionProbePlanarSample& sample = m_ProbeData.planarSamples[index];
    sample.axis1 = RotateVectorByQuat(rotation, Vector3f(1, 0, 0)) / std::max(scale.x, 0.01f);
    sample.axis2 = RotateVectorByQuat(rotation, Vector3f(0, 1, 0)) / std::max(scale.y, 0.01f);
    sample.textureID = shown != nullptr ? int32_t(shown->GetTextureID()) : 0;
    sample.hdrDecode = GetReflectionTextureDecode(texture, probe.intensity);
}

void ReflectionProbeManager::QueueEveryFrameProbes()
{
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        ReflectionProbe& probe = *m_Probes[i];
        if (probe.mode == ReflectionProbe::kModeRealtime && probe.refreshMode == 1)
            RequestUpdate(probe, probe.timeSlicingMode, nullptr, false);
    }
}

int32_t ReflectionProbeManager::RequestUpdate(ReflectionProbe& probe, int32_t timeSlicing, RenderTexture* target,
                                              bool force)
{
    if (!IsRegistered(probe))
    {
        LogMessage("Attempting to update a disabled Reflection Probe. Action will be ignored.", 0, __FILE__, __LINE__,
                   kLogModeWarning, probe.instanceID);
        return probe.renderID;
    }
    if (probe.pending && !force)
        return probe.renderID;
    probe.pending = false;
    if (probe.renderData != nullptr)
    {
        probe.renderData->free = true;
        probe.renderData = nullptr;
    }
    probe.targetTexture = PPtr<RenderTexture>(target);
    probe.updateInProgress = true;
    if (timeSlicing == 2)
    {
        bool queued = false;
        for (const ReflectionProbeUpdateRequest& request : m_DirectRequests)
            queued = queued || request.probe == &probe;
        if (!queued)
            m_DirectRequests.push_back({&probe, kAllFaces, ReflectionProbeUpdateRequest::kCompleteUpdate});
        probe.pending = true;
        probe.renderID = CurrentFrame();
        return probe.renderID;
    }
    if (timeSlicing == 1)
        for (int32_t face = 0; face < 6; ++face)
            m_TimeSlicedRequests.push_back({&probe, 1 << face, ReflectionProbeUpdateRequest::kRenderFaces});
    else
        m_TimeSlicedRequests.push_back({&probe, kAllFaces, ReflectionProbeUpdateRequest::kRenderFaces});
    m_TimeSlicedRequests.push_back({&probe, kAllFaces, ReflectionProbeUpdateRequest::kFilterFirstMip});
    m_TimeSlicedRequests.push_back({&probe, kAllFaces, ReflectionProbeUpdateRequest::kFilterRestAndFinish});
    probe.pending = true;
    probe.renderID = CurrentFrame();
    return probe.renderID;
}

bool ReflectionProbeManager::ProcessRequests()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    m_RealtimeProbesSetting = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    if (m_RealtimeProbesSetting == 0)
        return false;
    bool finished = false;
    // Requests of probes refreshed by global illumination wait until its output has settled;
    // without the GI module nothing ever reports done and they keep waiting.
    IEnlighten* gi = GetGIManagerInterface();
    const bool giSettled = gi != nullptr && gi->IsGIOutputComplete();
    for (size_t i = 0; i < m_DirectRequests.size();)
    {
        const ReflectionProbeUpdateRequest request = m_DirectRequests[i];
        if (request.probe->refreshMode == 0 && !giSettled)
        {
            ++i;
            continue;
        }
        m_DirectRequests.erase(m_DirectRequests.begin() + i);
        ExecuteRequest(request);
        finished = true;
    }
    if (!m_TimeSlicedRequests.empty())
    {
        const ReflectionProbeUpdateRequest request = m_TimeSlicedRequests.front();
        m_TimeSlicedRequests.pop_front();
        ExecuteRequest(request);
        finished = finished || request.kind == ReflectionProbeUpdateRequest::kFilterRestAndFinish;
    }
    return finished;
}

void ReflectionProbeManager::ExecuteRequest(const ReflectionProbeUpdateRequest& request)
{
    ReflectionProbe& probe = *request.probe;
    switch (request.kind)
    {
        case ReflectionProbeUpdateRequest::kRenderFaces: RenderFaces(probe, request.faceMask); break;
        case ReflectionProbeUpdateRequest::kFilterFirstMip: FilterMips(probe, false); break;
        case ReflectionProbeUpdateRequest::kFilterRestAndFinish:
            FilterMips(probe, true);
            FinishUpdate(probe);
            break;
        case ReflectionProbeUpdateRequest::kCompleteUpdate:
        {
            const RenderSettings* settings = GetRenderSettings();
            const int32_t bounces = settings != nullptr ? std::clamp(settings->GetReflectionBounces(), 1, 5) : 1;
            for (int32_t b = 0; b < bounces; ++b)
            {
                RenderFaces(probe, kAllFaces);
                FilterMips(probe, false);
                FilterMips(probe, true);
                FinishUpdate(probe);
            }
            break;
        }
        default: break;
    }
}

void ReflectionProbeManager::RenderFaces(ReflectionProbe& probe, int32_t faceMask)
{
    const RenderSettings* settings = GetRenderSettings();
    const bool oneBounce = settings == nullptr || settings->GetReflectionBounces() <= 1;
    if (oneBounce)
    {
        // Probes must not see each other in a single bounce: every probe shows black meanwhile.
        const Cubemap* blackCube = builtintex::GetBlackCubeTexture();
        const Texture2D* black = builtintex::GetBlackTexture();
        const Vector4f none = GetReflectionTextureDecode(nullptr, 1.0f);
        for (ReflectionProbe* other : m_Probes)
        {
            if (other->dataIndex < 0)
                continue;
            if (other->type == ReflectionProbe::kTypeCube)
            {
                m_ProbeData.cubeSamples[other->dataIndex].textureID =
                    blackCube != nullptr ? int32_t(blackCube->GetTextureID()) : 0;
                m_ProbeData.cubeSamples[other->dataIndex].hdrDecode = none;
            }
            else if (other->type == ReflectionProbe::kTypePlanar)
            {
                m_ProbeData.planarSamples[other->dataIndex].textureID =
                    black != nullptr ? int32_t(black->GetTextureID()) : 0;
                m_ProbeData.planarSamples[other->dataIndex].hdrDecode = none;
            }
        }
    }
    if (probe.renderData == nullptr)
        probe.renderData = AcquireRenderData(probe);
    if (RenderTexture* target = probe.renderData != nullptr ? probe.renderData->textureA.Resolve() : nullptr)
        RenderReflectionProbe(probe, *target, faceMask);
    ++m_FaceRenders;
    if (oneBounce)
        RebuildProbeData();
}

ReflectionProbeRenderData* ReflectionProbeManager::AcquireRenderData(ReflectionProbe& probe)
{
    const RenderTexture* target = probe.targetTexture.Resolve();
    struct
    {
        uint64_t device;
        int32_t type;
        int32_t resolution;
        uint8_t hdr;
        int32_t colorSpace;
        uint8_t srgb;
    } fields;
    std::memset(&fields, 0, sizeof(fields));
    fields.device = GetGraphicsCaps().rendererID;
    fields.type = probe.type;
    fields.resolution = target != nullptr ? target->GetWidth() : probe.resolution;
    fields.hdr = probe.hdr ? 1 : 0;
    fields.colorSpace = IsActiveColorSpaceLinear() ? 1 : 0;
    fields.srgb = !probe.hdr && IsActiveColorSpaceLinear() ? 1 : 0;
    uint64_t key[2];
    HashKey(reinterpret_cast<const uint8_t*>(&fields), sizeof(fields), key);
    for (ReflectionProbeRenderData* data : m_RenderDataPool)
        if (data->free && data->key[0] == key[0] && data->key[1] == key[1])
        {
            data->free = false;
            return data;
        }
    ReflectionProbeRenderData* data = new ReflectionProbeRenderData();
    data->key[0] = key[0];
    data->key[1] = key[1];
    data->free = false;
    data->textureA = PPtr<RenderTexture>(CreateReflectionProbeTexture(probe, target));
    data->textureB = PPtr<RenderTexture>(CreateReflectionProbeTexture(probe, target));
    data->ownsTextures = true;
    m_RenderDataPool.push_back(data);
    return data;
}

void ReflectionProbeManager::RenderReflectionProbe(ReflectionProbe& probe, RenderTexture& texture, int32_t faceMask)
{
    // Planar probes are rendered by the loops that read them; this engine has none yet.
    if (probe.type != ReflectionProbe::kTypeCube)
        return;
    Camera* camera = CreateReflectionProbesCamera();
    if (camera == nullptr)
        return;
    texture.DiscardContents();
    QualitySettings* quality = GetQualitySettingsPtr();
    const float shadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    if (quality != nullptr)
        quality->SetShadowDistance(probe.shadowDistance);
    if (Transform* transform = camera->GetGameObject().QueryComponent<Transform>())
    {
        transform->SetPosition(probe.GetPosition());
        transform->SetRotation(Quaternionf(0, 0, 0, 1));
    }
    camera->SetOrthographic(false);
    camera->SetNear(probe.nearClip);
    camera->SetFar(probe.farClip);
    camera->SetClearFlags(probe.clearFlags);
    const ColorRGBAf& c = probe.backgroundColor;
    auto quantise = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    camera->SetBackgroundColor(ColorRGBAf(quantise(c.r), quantise(c.g), quantise(c.b), 1.0f));
    camera->SetCullingMask(probe.cullingMask);
    camera->SetAspect(1.0f);
    camera->SetOcclusionCulling(probe.occlusionCulling);
    Camera::RenderToCubemap(*camera, &texture, faceMask);
    if (quality != nullptr)
        quality->SetShadowDistance(shadowDistance);
}

void ReflectionProbeManager::FilterMips(ReflectionProbe& probe, bool rest)
{
    if (probe.renderData == nullptr)
        return;
    RenderTexture* a = probe.renderData->textureA.Resolve();
    RenderTexture* b = probe.renderData->textureB.Resolve();
    if (a == nullptr || b == nullptr || a->CountMipmaps() <= 1)
        return;
    if (rest)
        CubemapBlur(a, b, 1, kAllFaces, 2, -1, true);
    else
        CubemapBlur(a, b, 1, kAllFaces, 1, 1, false);
}

void ReflectionProbeManager::FinishUpdate(ReflectionProbe& probe)
{
    RenderTexture* source = probe.renderData != nullptr ? probe.renderData->textureA.Resolve() : nullptr;
    if (RenderTexture* target = probe.targetTexture.Resolve())
    {
        if (source != nullptr)
            CopyWholeTexture(*source, *target);
        if (RenderTexture* owned = probe.realtimeTexture.Resolve())
            DestroyObjectChecked(owned, true);
        probe.realtimeTexture = PPtr<RenderTexture>();
    }
    else
    {
        RenderTexture* owned = probe.realtimeTexture.Resolve();
        if (owned == nullptr)
        {
            owned = CreateReflectionProbeTexture(probe, nullptr);
            probe.realtimeTexture = PPtr<RenderTexture>(owned);
        }
        if (source != nullptr && owned != nullptr)
            CopyWholeTexture(*source, *owned);
    }
    probe.realtimeTextureValid = true;
    probe.pending = false;
    probe.lastRenderedFrame = CurrentFrame();
    FillProbeEntries(probe);
    probe.updateInProgress = false;
    if (probe.renderData != nullptr)
    {
        probe.renderData->free = true;
        probe.renderData = nullptr;
    }
    ++m_FinishedUpdates;
}

Camera* ReflectionProbeManager::CreateReflectionProbesCamera()
{
    if (Camera* camera = m_ProbesCamera.Resolve())
        return camera;
    GameObject* object =
        CreateGameObjectWithComponentList("Reflection Probes Camera", true, kHideAndDontSave, "Camera", nullptr);
    Camera* camera = object != nullptr ? object->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    m_ProbesCamera = PPtr<Camera>(camera);
    camera->SetEnabled(false);
    return camera;
}

void ReflectionProbeManager::ReleaseFreeRenderData(bool destroyTextures)
{
    for (size_t i = 0; i < m_RenderDataPool.size();)
    {
        ReflectionProbeRenderData* data = m_RenderDataPool[i];
        if (!data->free)
        {
            ++i;
            continue;
        }
        if (destroyTextures && data->ownsTextures)
        {
            if (RenderTexture* a = data->textureA.Resolve())
                DestroyObjectChecked(a, true);
            if (RenderTexture* b = data->textureB.Resolve())
                DestroyObjectChecked(b, true);
        }
        delete data;
        m_RenderDataPool.erase(m_RenderDataPool.begin() + i);
    }
}

void CreateReflectionProbeManager()
{
    if (s_Manager == nullptr)
        s_Manager = new ReflectionProbeManager();
}

void DestroyReflectionProbeManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}

ReflectionProbeManager* GetReflectionProbeManager()
{
    return s_Manager;
}

// ---- probe targets ---------------------------------------------------------------------------------

bool ReflectionProbesUseMipmaps()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // OpenGL ES 2 devices need explicit-level sampling and a mip clamp to read the chain.
    if (caps.gles.featureLevel == 1)
        return caps.gles.hasShaderTextureLod && caps.hasMipMaxLevel;
    return caps.shaderLevel > 20;
}

int32_t ClampReflectionProbeResolution(const ReflectionProbe& probe, const RenderTexture* target)
{
    int32_t resolution = target != nullptr ? target->GetWidth() : probe.resolution;
    if (resolution < kMinResolution)
    {
        resolution = kMinResolution;
        LogWarningMessage(FormatString("The minimum cubemap resolution is %d. The reflection probe '%s' will use this "
                                       "resolution instead when baking the cubemap.",
                                       kMinResolution, probe.name));
    }
    else if (resolution > kMaxResolution)
    {
        resolution = kMaxResolution;
        LogWarningMessage(FormatString("The maximum cubemap resolution is %d. The reflection probe '%s' will use this "
                                       "resolution instead when baking the cubemap.",
                                       kMaxResolution, probe.name));
    }
    return resolution;
}

RenderTexture* CreateReflectionProbeTexture(const ReflectionProbe& probe, const RenderTexture* target)
{
    const int32_t resolution = ClampReflectionProbeResolution(probe, target);
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetName(probe.name);
    texture->SetWidth(resolution);
    texture->SetHeight(resolution);
    texture->SetColorFormat(probe.hdr ? kRTFormatDefaultHDR : kRTFormatDefault);
    texture->SetDepthFormat(0);
    texture->SetDimension(probe.type == ReflectionProbe::kTypeCube ? kTexDimCube : kTexDim2D);
    texture->SetSRGBReadWrite(!probe.hdr && IsActiveColorSpaceLinear());
    const bool mipmaps = ReflectionProbesUseMipmaps() && (target == nullptr || target->GetMipMap());
    texture->SetMipMap(mipmaps);
    if (mipmaps)
        texture->SetFilterMode(kTexFilterTrilinear);
    texture->SetGenerateMips(false);
    texture->GetSettings().m_Aniso = 0;
    texture->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    texture->Create();
    return texture;
}

// ---- selection -------------------------------------------------------------------------------------

ReflectionProbe* FindCubeReflectionProbe(const GameObject* gameObject)
{
    ReflectionProbeManager* manager = GetReflectionProbeManager();
    return manager != nullptr && gameObject != nullptr ? manager->FindCubeProbe(*gameObject) : nullptr;
}

void GetReflectionProbeAnchorBounds(const Transform* anchor, const AABB& rendererBounds, AABB& outBounds,
                                    int32_t& outIndex, int32_t& outImportance)
{
    outBounds = rendererBounds;
    outIndex = -1;
    outImportance = -1;
    if (anchor == nullptr)
        return;
    if (ReflectionProbe* probe = FindCubeReflectionProbe(&anchor->GetGameObject()))
        if (probe->dataIndex >= 0)
        {
            outIndex = probe->dataIndex;
            outImportance = probe->importance;
            return;
        }
    // An anchor on a terrain picks probes by the terrain's bounds (the component is the terrain
    // itself: it derives from Component alone, through Behaviour).
    static const RTTI* const s_Terrain = TypeManager::Get().ClassIDToRTTI(218);
    if (ITerrainManager* terrains = GetTerrainManagerInterface(); terrains != nullptr && s_Terrain != nullptr)
        if (Component* terrain = anchor->GetGameObject().QueryComponentByType(s_Terrain))
            if (terrains->GetProbeWorldBounds(*reinterpret_cast<Terrain*>(terrain), outBounds))
                return;
    outBounds = AABB(anchor->GetPosition(), rendererBounds.GetExtent());
}

ReflectionProbeBlend SelectReflectionProbes(const ReflectionProbeData& data, const AABB& bounds, int32_t anchorIndex,
                                            int32_t anchorImportance, int32_t usage)
{
    const int32_t count = int32_t(data.cubeBoxes.size());
    if (count == 0)
        return data.defaultBlend;
    const Vector3f c = bounds.GetCenter();
    const Vector3f e = bounds.GetExtent();

    Candidate candidates[2];
    int32_t found = 0;
    if (anchorIndex >= 0 && anchorIndex < count)
    {
        candidates[0] = {anchorIndex, 1.0f, anchorImportance, 0.0f};
        found = 1;
        usage = 3;
    }
    else
    {
        // Only the best two are kept: a running top-two by the ordering below.
        auto before = [](const Candidate& a, const Candidate& b) {
            if (a.importance != b.importance)
                return a.importance > b.importance;
            const float d = a.weight - b.weight;
            if (d * d > 0.00001f)
                return a.weight > b.weight;
            return a.distance < b.distance;
        };
        const Vector3f lo = c - e, hi = c + e;
        const AABB* boxes = data.cubeBoxes.data();
        for (int32_t i = 0; i < count; ++i)
        {
            // The overlap box, inline: this runs for every renderer against every probe.
            const Vector3f& bc = boxes[i].m_Center;
            const Vector3f& be = boxes[i].m_Extent;
            const float x = std::min(hi.x, bc.x + be.x) - std::max(lo.x, bc.x - be.x);
            const float y = std::min(hi.y, bc.y + be.y) - std::max(lo.y, bc.y - be.y);
            const float z = std::min(hi.z, bc.z + be.z) - std::max(lo.z, bc.z - be.z);
            if (x < 0.0f || y < 0.0f || z < 0.0f)
                continue;
            const Vector3f d = bc - c;
            const Candidate candidate = {i, std::max(x * y * z, 0.00001f), data.cubeSamples[i].importance,
                                         d.x * d.x + d.y * d.y + d.z * d.z};
            if (found < 2)
                candidates[found++] = candidate;
            else if (before(candidate, candidates[1]))
                candidates[1] = candidate;
            else
                continue;
            if (found == 2 && before(candidates[1], candidates[0]))
                std::swap(candidates[0], candidates[1]);
        }
        if (found == 0)
            return data.defaultBlend;
    }

    ReflectionProbeBlend blend;
    FillSample(data, candidates[0].index, blend.probes[0]);
    if (found > 1)
        FillSample(data, candidates[1].index, blend.probes[1]);
    else
        blend.probes[1] = data.defaultBlend.probes[1];

    if (usage == 3)
        blend.weight = 1.0f;
    else if (found > 1)
    {
        const float volume = std::max(8.0f * e.x * e.y * e.z, 0.00001f);
        const float w0 = candidates[0].weight, w1 = candidates[1].weight;
        const int32_t i0 = candidates[0].importance, i1 = candidates[1].importance;
        const AABB& box0 = data.cubeBoxes[candidates[0].index];
        const AABB& box1 = data.cubeBoxes[candidates[1].index];
        if (i1 < i0)
            blend.weight = w0 / volume;
        else if (i1 > i0)
            blend.weight = 1.0f - w1 / volume;
        else if (IsAABBInsideAABB(box0, box1))
            blend.weight = w0 / volume;
        else if (IsAABBInsideAABB(box1, box0))
            blend.weight = 1.0f - w1 / volume;
        else
            blend.weight = w0 / (w0 + w1);
    }
    else
    {
        const float volume = std::max(8.0f * e.x * e.y * e.z, 0.00001f);
        blend.weight = usage == 2 ? std::clamp(candidates[0].weight / volume, 0.0f, 1.0f) : 1.0f;
    }

    for (int32_t slot = 0; slot < 2; ++slot)
        if (blend.probes[slot].boxProjection > 0.0f)
            EncloseBounds(blend.probes[slot], bounds);
    return blend;
}
