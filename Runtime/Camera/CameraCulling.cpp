// Camera culling: the culling parameters computed from a camera, the culling filters, the scene
// culling jobs and the order of a cull's steps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroups/CullingGroupManager.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// ---- results -------------------------------------------------------------------------------------

CullResults::CullResults()
{
    std::memset(static_cast<void*>(&parameters), 0, sizeof(parameters));
    for (dynamic_array<int32_t>& list : visible)
        list.set_memory_label(kMemTempJobAlloc);
    for (int i = 0; i < 2; ++i)
    {
        intermediateRecords[i].set_memory_label(kMemTempJobAlloc);
        intermediateBounds[i].set_memory_label(kMemTempJobAlloc);
    }
    willRenderObject.set_memory_label(kMemTempJobAlloc);
    shadowCasterRecords.set_memory_label(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    SyncJobs();
    // Loop and chunk records may still hold the scene; the results' reference goes after the
    // device ran the commands recorded so far.
    ReleaseAfterDeviceCommands(sharedScene);
    for (ShadowCasterCullRecord* record : shadowCasterRecords)
    {
        record->~ShadowCasterCullRecord();
        LabeledDelete(record, kMemTempJobAlloc);
    }
    if (shadowCullContext != nullptr)
    {
        shadowCullContext->~ShadowCullContext();
        LabeledDelete(shadowCullContext, kMemTempJobAlloc);
    }
}

void CullResults::SyncJobs()
{
    WaitForJobFence(sceneCullingFence);
    for (ShadowCasterCullRecord* record : shadowCasterRecords)
        record->Wait();
}

SharedRendererScene& CullResults::GetOrCreateSharedScene()
{
    if (sharedScene == nullptr)
    {
        sharedScene = new (LabeledNew(sizeof(SharedRendererScene), kMemTempJobAlloc, 16, __FILE__, __LINE__))
            SharedRendererScene(kMemRenderer);
        SharedRendererScene& scene = *sharedScene;
        PrepareRenderNodes(*this, kRenderNodeAppendProjectors | kRenderNodeProbeData, scene.renderNodes);
        if (extraRenderNodes != 0)
            scene.renderNodes.GetNodeStorage().reserve(size_t(scene.renderNodes.GetNodeCount()) + extraRenderNodes);
        CopyActiveLights(activeLights, scene.activeLights);
        if (const ReflectionProbeManager* manager = GetReflectionProbeManager())
            scene.reflectionProbes = manager->GetProbeData();
        if (const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
            scene.proxyVolumes.assign(volumes->GetRenderData().begin(), volumes->GetRenderData().end());
        if (PrepareSharedRendererScene* prepare = GetSharedRendererScenePreparation())
            prepare(scene, *this);
    }
    return *sharedScene;
}

RenderNodeQueue& CullResults::GetOrCreateRenderNodes()
{
    return GetOrCreateSharedScene().renderNodes;
}

// ---- filters -------------------------------------------------------------------------------------

bool RendererPassesMaskAndLOD(const SceneRendererRecord& record, const CullingParameters& parameters)
{
    if (record.renderer == nullptr)
        return false;
    if ((parameters.cullingMask & (1u << (record.layer & 31))) == 0)
        return false;
    // Flag bit 2: a removal is pending, the renderer is out of culling.
    if ((record.flags & SceneRendererRecord::kRemovalPending) != 0)
        return false;
    const uint32_t dataSet = static_cast<uint32_t>(record.lodReference & 0xFFFF);
    const uint32_t group = static_cast<uint32_t>((record.lodReference >> 16) & 0xFFFF);
    if (group == 0)
        return true;
    const uint8_t mask = static_cast<uint8_t>(record.lodReference >> 32);
    if (parameters.lodMasks == nullptr || dataSet >= parameters.lodDataSetCount ||
        parameters.lodMasks[dataSet] == nullptr)
        return true;
    return (parameters.lodMasks[dataSet][group] & mask) != 0;
}

bool RendererWithinLayerDistance(const SceneRendererRecord& record, const AABB& bounds,
                                 const CullingParameters& parameters)
{
    const float distance = parameters.layerFarCullDistances[record.layer & 31];
    switch (parameters.layerCull)
    {
        case kLayerCullSpherical:
            return distance == 0.0f || SqrMagnitude(bounds.m_Center - parameters.position) <= distance * distance;
        case kLayerCullPlanar: return !IsAABBOutsidePlane(bounds, Plane(parameters.layerCullPlaneNormal, distance));
        default: return true;
    }
}

void CollectRenderersInRange(const CullingParameters& parameters, const SceneRendererRecord* records, uint32_t first,
                             uint32_t end, int32_t* out, uint32_t& outCount)
{
    for (uint32_t i = first; i < end; ++i)
        if (RendererPassesMaskAndLOD(records[i], parameters))
            out[outCount++] = static_cast<int32_t>(i);
}

void FrustumCullList(const CullingParameters& parameters, const AABB* bounds, int32_t* indices, uint32_t& count)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (IntersectAABBPlaneBounds(bounds[indices[i]], parameters.cullingPlanes, parameters.cullingPlaneCount))
            indices[kept++] = indices[i];
    count = kept;
}

void LayerDistanceCullList(const CullingParameters& parameters, const SceneRendererRecord* records, const AABB* bounds,
                           int32_t* indices, uint32_t& count)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (RendererWithinLayerDistance(records[indices[i]], bounds[indices[i]], parameters))
            indices[kept++] = indices[i];
    count = kept;
}

void CullMaskLODAndDistanceList(const CullingParameters& parameters, const SceneRendererRecord* records,
                                const AABB* bounds, int32_t* indices, uint32_t& count)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t index = indices[i];
        if (RendererPassesMaskAndLOD(records[index], parameters) &&
            RendererWithinLayerDistance(records[index], bounds[index], parameters))
            indices[kept++] = index;
    }
    count = kept;
}

// ---- scene culling jobs --------------------------------------------------------------------------

namespace
{
enum
{
    kMinRenderersPerJob = 512,
    kMaxCullJobs = 16,
};

struct SceneCullJobData
{
    const CullingParameters* parameters;
    const CullingList* list;
    int32_t* output;
    uint32_t chunk;
    uint32_t counts[kMaxCullJobs];
};

void SceneCullJob(void* userData, uint32_t index)
{
    SceneCullJobData& data = *static_cast<SceneCullJobData*>(userData);
    const uint32_t first = index * data.chunk;
    const uint32_t end = std::min(data.list->count, first + data.chunk);
    int32_t* out = data.output + first;
    uint32_t count = 0;
    CollectRenderersInRange(*data.parameters, data.list->records, first, end, out, count);
    FrustumCullList(*data.parameters, data.list->bounds, out, count);
    LayerDistanceCullList(*data.parameters, data.list->records, data.list->bounds, out, count);
    data.counts[index] = count;
}
} // namespace

void CullSceneList(const CullingParameters& parameters, const CullingList& list, dynamic_array<int32_t>& out)
{
    out.resize_uninitialized(list.count);
    if (list.count == 0)
        return;
    SceneCullJobData data;
    data.parameters = &parameters;
    data.list = &list;
    data.output = out.data();
    uint32_t jobs = (list.count + kMinRenderersPerJob - 1) / kMinRenderersPerJob;
    jobs = std::min<uint32_t>(jobs, kMaxCullJobs);
    data.chunk = (list.count + jobs - 1) / jobs;
    jobs = (list.count + data.chunk - 1) / data.chunk;
    JobFence fence;
    // Waited for at once: this thread starts the jobs itself, and a worker is woken only for
    // more than one left over.
    ScheduleJobForEach(fence, &SceneCullJob, &data, static_cast<int32_t>(jobs), nullptr, JobQueue::kKindWaitedFor);
    WaitForJobFence(fence);
    // Compact the ranges in order.
    uint32_t total = 0;
    for (uint32_t j = 0; j < jobs; ++j)
    {
        if (total != j * data.chunk)
            std::memmove(out.data() + total, out.data() + j * data.chunk, data.counts[j] * sizeof(int32_t));
        total += data.counts[j];
    }
    out.resize_uninitialized(total);
}

// ---- parameters ----------------------------------------------------------------------------------

void Camera::CalculateNearFarPlanes(Camera& camera, Plane planes[6], const Matrix4x4f& cullingMatrix,
                                    float& outBaseDistance, bool forceFromTransform, float farPlane)
{
    ExtractProjectionPlanes(cullingMatrix, planes);
    if (!camera.m_ImplicitWorldToCamera && !forceFromTransform)
    {
        outBaseDistance = planes[kPlaneFrustumFar].distance - farPlane;
        return;
    }
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f P = cameraToWorld.GetPosition();
    Vector3f A = cameraToWorld.GetAxisZ();
    const float length = Magnitude(A);
    A = length > 1e-5f ? A / length : Vector3f(0, 0, 0);
    const Vector3f F = -A;
    planes[kPlaneFrustumNear] = Plane(F, -Dot(P, F) - camera.m_NearClip);
    const float base = Dot(P, F);
    planes[kPlaneFrustumFar] = Plane(-F, base + farPlane);
    outBaseDistance = base;
}

namespace
{
LODMaskProvider* s_LODMaskProvider = nullptr;
}

void Camera::CalculateCullingParameters(Camera& camera, CullingParameters& parameters)
{
    parameters.cullingMatrix = camera.GetCullingMatrix();
    parameters.position = camera.GetPosition();
    parameters.lodPosition = parameters.position;
    float base = 0;
    CalculateNearFarPlanes(camera, parameters.cullingPlanes, parameters.cullingMatrix, base, false, camera.m_FarClip);
    parameters.lodFieldOfView = camera.GetFov();
    parameters.isOrthographic = camera.m_Orthographic;
    parameters.orthoSize = camera.m_OrthographicSize;
    parameters.cameraPixelHeight = static_cast<int32_t>(camera.GetScreenViewportRect().height);
    parameters.cullingPlaneCount = 6;
    parameters.cullingMask = camera.GetCullingMask();
    parameters.layerCullPlaneNormal = parameters.cullingPlanes[kPlaneFrustumFar].normal;
    if (camera.m_LayerCullSpherical)
    {
        std::memcpy(parameters.layerFarCullDistances, camera.m_LayerCullDistances,
                    sizeof(parameters.layerFarCullDistances));
        parameters.layerCull = kLayerCullSpherical;
    }
    else
    {
        for (int i = 0; i < 32; ++i)
        {
            const float d = camera.m_LayerCullDistances[i] != 0.0f ? camera.m_LayerCullDistances[i] : camera.m_FarClip;
            parameters.layerFarCullDistances[i] = base + d;
        }
        parameters.layerCull = kLayerCullPlanar;
    }
    for (uint32_t set = 0; set < kMaxLODDataSets; ++set)
    {
        parameters.lodMaskSets[set] = nullptr;
        parameters.lodFadeSets[set] = nullptr;
    }
    const float* fades = nullptr;
    parameters.lodMaskSets[0] = s_LODMaskProvider != nullptr ? s_LODMaskProvider(camera, parameters, fades) : nullptr;
    parameters.lodFadeSets[0] = parameters.lodMaskSets[0] != nullptr ? fades : nullptr;
    AdoptLODDataSets(parameters);
}

void AdoptLODDataSets(CullingParameters& parameters)
{
    parameters.lodMasks = nullptr;
    parameters.lodFades = nullptr;
    parameters.lodDataSetCount = 0;
    bool anyFades = false;
    for (uint32_t set = 0; set < kMaxLODDataSets; ++set)
    {
        // A set without masks has no fades either: its groups all pass.
        if (parameters.lodMaskSets[set] == nullptr)
            parameters.lodFadeSets[set] = nullptr;
        else
            parameters.lodDataSetCount = set + 1;
        anyFades = anyFades || parameters.lodFadeSets[set] != nullptr;
    }
    if (parameters.lodDataSetCount == 0)
        return;
    parameters.lodMasks = parameters.lodMaskSets;
    if (anyFades)
        parameters.lodFades = parameters.lodFadeSets;
}

void SetLODMaskProvider(LODMaskProvider* provider)
{
    s_LODMaskProvider = provider;
}

float CalculateLODFade(uint8_t rendererMask, uint8_t visible, float fade)
{
    const uint32_t v = visible;
    const uint32_t r = rendererMask;
    const int bits = __builtin_popcount(v);
    if (bits == 1)
        return fade >= 0 ? -fade : 0.0f;
    if ((r & v) == v || bits > 2)
        return 0.0f;
    const uint32_t highest = 1u << (31 - __builtin_clz(v));
    const uint32_t own = (v & (v + 255)) == 0 ? highest : highest >> 1;
    float x = fade;
    if ((r & own) == 0)
        x = 1.0f - x;
    // Keep the two halves apart: a shader compares against 0.5.
    if (x <= 0.5f)
        return std::min(std::max(x, 0.0001f), 0.4999f);
    return std::min(std::max(x, 0.5001f), 0.9999f);
}

float RendererLODFade(const SceneRendererRecord& record, const CullingParameters& parameters)
{
    const uint32_t dataSet = static_cast<uint32_t>(record.lodReference & 0xFFFF);
    const uint32_t group = static_cast<uint32_t>((record.lodReference >> 16) & 0xFFFF);
    if (group == 0 || parameters.lodFades == nullptr || parameters.lodMasks == nullptr ||
        dataSet >= parameters.lodDataSetCount || parameters.lodFades[dataSet] == nullptr ||
        parameters.lodMasks[dataSet] == nullptr)
        return 0.0f;
    const uint8_t mask = static_cast<uint8_t>(record.lodReference >> 32);
    const float fade = CalculateLODFade(mask, parameters.lodMasks[dataSet][group], parameters.lodFades[dataSet][group]);
    // A level shown alone and not fading gives -0: the node draws as one without a group.
    return fade == 0.0f ? 0.0f : fade;
}

// ---- the cull ------------------------------------------------------------------------------------

void Camera::Cull(Camera& camera, uint32_t requestFlags, CullResults& results)
{
    if (camera.m_IsCulling)
    {
        LogMessage("Recursive culling with the same camera is not possible.", 0, "", __LINE__, kLogModeError,
                   camera.GetInstanceID());
        return;
    }
    if (!camera.IsValidToRender())
        return;
    if (GameObject* go = camera.GetGameObjectPtr())
    {
        MessageData data;
        go->SendMessageAny(kOnPreCull, data);
    }
    if (GetCameraHooks().fireScriptEvent != nullptr)
        GetCameraHooks().fireScriptEvent("FireOnPreCull", camera);
    if ((requestFlags & 1u) == 0 && !camera.IsActiveAndEnabled())
        return;
    // A script may have destroyed or broken the camera in OnPreCull.
    if (!camera.IsValidToRender())
        return;

    camera.m_IsCulling = true;
    CalculateCullingParameters(camera, results.parameters);
    results.renderingPath = camera.GetRenderingPath();
    CullAllCullingGroups(results.parameters, camera.GetInstanceID(), JobFence());

    Renderer::UpdatePendingRenderers(false);
    RendererScene& scene = GetRendererScene();
    scene.UpdateDirtyBounds();
    // Terrains add their patches to the camera's one-frame renderers before those are listed.
    ITerrainManager* terrains = GetTerrainManagerInterface();
    if (results.parameters.cullingMask != 0 && terrains != nullptr)
        terrains->CullAllTerrains(camera, results.parameters);

    const uint32_t staticCount = scene.GetStaticCount();
    results.lists[kCullListStatic] = CullingList{scene.GetRecords(), scene.GetBounds(), staticCount};
    results.lists[kCullListDynamic] =
        CullingList{scene.GetRecords() + staticCount, scene.GetBounds() + staticCount, scene.GetDynamicCount()};
    for (int list = kCullListSceneIntermediate; list < kCullListCount; ++list)
        results.lists[list] = CullingList{};
    // The terrains' own nodes and the LOD data sets they name, culled with the scene (their
    // shadow casters too).
    results.terrainRecords.clear();
    results.terrainBounds.clear();
    if (terrains != nullptr)
    {
        CullingParameters& parameters = results.parameters;
        terrains->CollectTreeLODData(camera, parameters.lodMaskSets, parameters.lodFadeSets, kMaxLODDataSets);
        AdoptLODDataSets(parameters);
        terrains->CollectTreeSceneNodes(camera, results.terrainRecords, results.terrainBounds);
        const uint32_t count =
            static_cast<uint32_t>(std::min(results.terrainRecords.size(), results.terrainBounds.size()));
        if (count != 0)
            results.lists[kCullListTerrain] =
                CullingList{results.terrainRecords.data(), results.terrainBounds.data(), count};
    }
    const IntermediateRenderers* intermediate[2] = {&GetSceneIntermediateRenderers(),
                                                    FindCameraIntermediateRenderers(camera)};
    for (int i = 0; i < 2; ++i)
    {
        if (intermediate[i] == nullptr || intermediate[i]->GetCount() == 0)
            continue;
        const uint32_t count = intermediate[i]->GetCount();
        results.intermediateRecords[i].assign(intermediate[i]->GetRecords(), intermediate[i]->GetRecords() + count);
        results.intermediateBounds[i].assign(intermediate[i]->GetBounds(), intermediate[i]->GetBounds() + count);
        results.lists[kCullListSceneIntermediate + i] =
            CullingList{results.intermediateRecords[i].data(), results.intermediateBounds[i].data(), count};
    }

    // The arrays are read by the jobs: nothing may be added meanwhile.
    scene.SetRendering(true);
    for (int list = 0; list < kCullListCount; ++list)
        CullSceneList(results.parameters, results.lists[list], results.visible[list]);
    scene.SetRendering(false);

    for (int list = 0; list < kCullListCount; ++list)
        for (int32_t index : results.visible[list])
        {
            const SceneRendererRecord& record = results.lists[list].records[index];
            if ((record.flags & SceneRendererRecord::kWantsWillRender) != 0 && record.renderer != nullptr)
                results.willRenderObject.push_back(record.renderer);
        }

    scene.MarkVisible(
        results.visible[kCullListStatic].data(), static_cast<uint32_t>(results.visible[kCullListStatic].size()),
        results.visible[kCullListDynamic].data(), static_cast<uint32_t>(results.visible[kCullListDynamic].size()));
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.afterSceneCulling.Invoke(results);

    scene.SetRendering(true);
    for (BaseRenderer* renderer : results.willRenderObject)
        renderer->OnWillRenderObject();
    scene.SetRendering(false);

    // The renderer kinds that want to hear which of theirs this camera sees.
    for (uint32_t type = 0; type < GlobalCallbacks::kRendererTypeCount; ++type)
    {
        if (callbacks.rendererTypeVisible[type].GetCount() == 0)
            continue;
        dynamic_array<BaseRenderer*> ofType(kMemTempJobAlloc);
        for (int list = 0; list < kCullListCount; ++list)
            for (int32_t index : results.visible[list])
            {
                BaseRenderer* renderer = results.lists[list].records[index].renderer;
                if (renderer != nullptr && renderer->GetRendererType() == type)
                    ofType.push_back(renderer);
            }
        if (!ofType.empty())
            callbacks.rendererTypeVisible[type].Invoke(ofType.data(), static_cast<int32_t>(ofType.size()), camera,
                                                       camera.GetWorldToCameraMatrix());
    }

    if ((requestFlags & 4u) != 0)
    {
        CalculateLightCullingParameters(camera, results);
        // Casters of every shadowed light, over the whole scene: a renderer outside the view can
        // still throw its shadow into it. The directional lights' caster culling starts while the
        // local lights are still being culled.
        bool casterCulling = false;
        auto scheduleCasterCulling = [&]() {
            if (results.shadowedLights.empty())
                return;
            if (!casterCulling)
            {
                if (results.shadowCullContext == nullptr)
                    results.shadowCullContext =
                        new (LabeledNew(sizeof(ShadowCullContext), kMemTempJobAlloc, 16, __FILE__, __LINE__))
                            ShadowCullContext();
                SetupShadowCullContext(camera, results.replacementShader, results.replacementTagIndex,
                                       results.parameters, *results.shadowCullContext);
                // The scene's arrays stay as they are until the jobs are done: renderers added by
                // scripts later in the frame wait for the next cull.
                scene.SetRendering(true);
                casterCulling = true;
            }
            // Lights that already have their casters' record are skipped.
            ScheduleShadowCasterCulling(results);
        };
        LightCullingState* lights = GatherLights(results.lightParameters, results.activeLights, results.shadowedLights);
        if (lights != nullptr)
        {
            ScheduleLightCullingJob(*lights);
            AddDirectionalActiveLights(*lights, results.activeLights, results.shadowedLights);
            scheduleCasterCulling();
            AddLocalActiveLights(lights, results.activeLights, results.shadowedLights, true);
            scheduleCasterCulling();
        }
        if (casterCulling)
        {
            ScheduleOffscreenShadowCasterCulling(0, results.activeLights.size(), results);
            results.SyncJobs();
            scene.SetRendering(false);
        }
    }

    results.culled = true;
    camera.m_IsCulling = false;
}

void Camera::CalculateLightCullingParameters(Camera& camera, CullResults& results)
{
    LightCullingParameters& lp = results.lightParameters;
    const CullingParameters& parameters = results.parameters;
    lp.cullingMask = parameters.cullingMask;
    lp.position = parameters.position;
    // Camera space looks along -z: the view direction is the negated z row of world-to-camera.
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    lp.forward = -Vector3f(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    lp.nearDistance = camera.m_NearClip;
    lp.worldToClip[0] = lp.worldToClip[1] = camera.GetWorldToClipMatrix();
    lp.stereo = false;
    std::memcpy(lp.cullingPlanes, parameters.cullingPlanes, sizeof(lp.cullingPlanes));
    lp.cullingPlaneCount = parameters.cullingPlaneCount;
    lp.nearClip = camera.m_NearClip;
    lp.farClip = camera.m_FarClip;
    lp.shadowDistance = camera.GetShadowDistance();
    lp.shadowCullValid = false;
}

void Camera::CullForRender(Camera& camera, CullResults& results, uint32_t extraFlags)
{
    uint32_t flags = extraFlags | 4u;
    if (camera.m_OcclusionCulling)
        flags |= 2u;
    Cull(camera, flags, results);
}

void Camera::CullStandalone(Camera& camera, CullResults& results)
{
    Cull(camera, camera.m_OcclusionCulling ? 7u : 5u, results);
}
