#include "Runtime/Camera/Shadows/ShadowCulling.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Core/Jobs/JobSystem.h"

namespace
{
constexpr uint32_t kCasterBlockSize = 4096;
// Culling fewer renderers than this takes less than waking a worker: the thread that needs the
// casters does it when it waits, unless a worker is awake.
constexpr uint64_t kCastersWorthAWorker = 1024;

bool BoxTouchesSphere(const AABB& box, const Vector3f& center, float radius)
{
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float lo = box.m_Center[i] - box.m_Extent[i], hi = box.m_Center[i] + box.m_Extent[i];
        const float v = center[i] < lo ? lo - center[i] : (center[i] > hi ? center[i] - hi : 0.0f);
        d2 += v * v;
    }
    return d2 <= radius * radius;
}

template<typename Keep>
void KeepIndices(int32_t* indices, uint32_t& count, Keep keep)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (keep(indices[i]))
            indices[kept++] = indices[i];
    count = kept;
}

void CasterCullBlock(void* userData, uint32_t index)
{
    ShadowCasterCullRecord& record = *static_cast<ShadowCasterCullRecord*>(userData);
    ShadowCasterCullRecord::Block& block = record.blocks[index];
    const CullingList& list = record.lists[block.list];
    int32_t* out = record.casters[block.list].data() + block.first;
    uint32_t count = 0;
    FrustumCullRange(record.parameters, list.bounds, block.first, block.end, out, count);
    CullMaskLODAndDistanceList(record.parameters, list.records, list.bounds, out, count);
    switch (record.light->m_Type)
    {
        case kLightPoint: FilterPointLightShadowCasters(record.test, list.records, list.bounds, out, count); break;
        case kLightSpot: FilterSpotLightShadowCasters(record.test, list.records, list.bounds, out, count); break;
        default: FilterShadowCasters(record.test, list.records, list.bounds, out, count); break;
    }
    if (block.list >= kCullListSceneIntermediate && record.visible != nullptr)
    {
        // Visible indices are ascending: the list is compacted in index order.
        const dynamic_array<int32_t>& seen = record.visible[block.list];
        KeepIndices(out, count, [&](int32_t i) { return std::binary_search(seen.begin(), seen.end(), i); });
    }
    block.kept = count;
}

// Moves every list's block results together into one run and sets the list's size.
void CombineCasterBlocks(void* userData)
{
    ShadowCasterCullRecord& record = *static_cast<ShadowCasterCullRecord*>(userData);
    uint32_t totals[kCullListCount] = {};
    for (const ShadowCasterCullRecord::Block& block : record.blocks)
    {
        int32_t* data = record.casters[block.list].data();
        if (totals[block.list] != block.first && block.kept != 0)
            std::memmove(data + totals[block.list], data + block.first, block.kept * sizeof(int32_t));
        totals[block.list] += block.kept;
    }
    for (int list = 0; list < kCullListCount; ++list)
        record.casters[list].resize_uninitialized(totals[list]);
}

void ScheduleRecord(ShadowCasterCullRecord& record)
{
    record.blocks.clear();
    uint64_t renderers = 0;
    for (uint32_t list = 0; list < kCullListCount; ++list)
    {
        const uint32_t count = record.lists[list].count;
        renderers += count;
        for (uint32_t first = 0; first < count; first += kCasterBlockSize)
            record.blocks.push_back({list, first, std::min(count, first + kCasterBlockSize), 0});
    }
    if (record.blocks.empty())
        return;
    ScheduleJobForEach(record.fence, &CasterCullBlock, &record, int32_t(record.blocks.size()), &CombineCasterBlocks,
                       ScheduleKindForWork(renderers, kCastersWorthAWorker));
}

ShadowCasterCullRecord* NewRecord(CullResults& results, int32_t activeIndex)
{
    auto* record = new (LabeledNew(sizeof(ShadowCasterCullRecord), kMemTempJobAlloc, 16, __FILE__, __LINE__))
        ShadowCasterCullRecord();
    record->activeLightIndex = activeIndex;
    results.shadowCasterRecords.push_back(record);
    return record;
}
} // namespace

// ---- context -------------------------------------------------------------------------------------

bool CalculateShadowSphere(bool orthographic, float fieldOfView, const Vector3f& viewDirection, Vector3f& inOutCenter,
                           float& inOutDistance)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetCurrent().shadowProjection != 1)
        return false;
    const float t = ShadowSphereShare(orthographic, fieldOfView);
    inOutCenter = inOutCenter + viewDirection * (t * inOutDistance);
    inOutDistance *= 1.0f - t;
    return true;
}

ShadowFadeCenter GetShadowFadeCenter(Camera& camera)
{
    ShadowFadeCenter out;
    Vector3f center = camera.GetPosition();
    out.shadowDistance = out.fadeDistance = camera.GetShadowDistance();
    const Vector3f forward = camera.GetCameraToWorldMatrix().GetAxisZ() * -1.0f;
    const float length = Magnitude(forward);
    const Vector3f direction = length > 1e-5f ? forward / length : Vector3f(0, 0, 0);
    const bool sphere =
        CalculateShadowSphere(camera.GetOrthographic(), camera.GetFov(), direction, center, out.fadeDistance);
    out.centerAndType = Vector4f(center.x, center.y, center.z, sphere ? 1.0f : 0.0f);
    return out;
}

void SetupShadowCullContext(Camera& camera, Shader* replacementShader, int32_t replacementTag,
                            const CullingParameters& sceneParameters, ShadowCullContext& context)
{
    context.cameraToWorld = camera.GetCameraToWorldMatrix();
    context.worldToClip = camera.GetWorldToClipMatrix();
    context.cullingMatrix = camera.GetCullingMatrix();
    const Rectf viewport = camera.GetScreenViewportRect();
    context.viewportWidth = viewport.width;
    context.viewportHeight = viewport.height;
    context.position = camera.GetPosition();
    Vector3f forward = context.cameraToWorld.GetAxisZ() * -1.0f;
    const float length = Magnitude(forward);
    context.viewDirection = length > 1e-5f ? forward / length : Vector3f(0, 0, 0);
    context.cullingMask = camera.GetCullingMask();
    context.stereo = false;
    context.orthographic = camera.GetOrthographic();
    context.orthographicSize = camera.GetOrthographicSize();
    context.projectionNear = context.cameraNear = camera.GetNear();
    context.projectionFar = context.cameraFar = camera.GetFar();
    context.fieldOfView = camera.GetFov();
    context.aspect = camera.GetAspect();
    std::memcpy(context.layerCullDistances, camera.GetLayerCullDistances(), sizeof(context.layerCullDistances));
    context.layerCullSpherical = camera.GetLayerCullSpherical();
    context.shadowDistance = camera.GetShadowDistance();
    context.shadowDistanceOverFar =
        context.projectionFar > 0.0f ? context.shadowDistance / context.projectionFar : 0.0f;

    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    context.shadowCullingMatrix = ShadowCullingMatrix(
        context.worldToClip, worldToCamera, context.position, context.projectionNear, context.projectionFar,
        context.fieldOfView, context.aspect, context.orthographic, context.orthographicSize);
    if (!Matrix4x4f::Invert_Full(context.shadowCullingMatrix, context.clipToWorld))
        context.clipToWorld.SetIdentity();
    context.stereoWorldToClip[0] = context.stereoWorldToClip[1] = context.worldToClip;
    if (context.orthographic)
    {
        const float s = context.orthographicSize;
        context.projection.SetOrtho(-s * context.aspect, s * context.aspect, -s, s, context.projectionNear,
                                    context.projectionFar);
    }
    else
        context.projection.SetPerspective(context.fieldOfView, context.aspect, context.projectionNear,
                                          context.projectionFar);

    Camera::CalculateNearFarPlanes(camera, context.shadowFrustumPlanes, context.shadowCullingMatrix,
                                   context.baseDistance, true, context.shadowDistance);
    std::memcpy(context.cameraFrustumPlanes, context.shadowFrustumPlanes, sizeof(context.cameraFrustumPlanes));
    context.cameraFrustumPlanes[kPlaneFrustumFar].distance = context.baseDistance + context.cameraFar;

    context.shadowSphereCenter = context.position;
    float radius = context.shadowDistance;
    context.hasShadowSphere = CalculateShadowSphere(context.orthographic, context.fieldOfView, context.viewDirection,
                                                    context.shadowSphereCenter, radius);
    if (!context.hasShadowSphere)
    {
        context.shadowSphereCenter = Vector3f(0, 0, 0);
        radius = 1e15f;
    }
    context.shadowSphereRadius = radius;
    context.shadowSphereRadiusSq = radius * radius;
    context.replacementShader = replacementShader;
    context.replacementTag = replacementTag;
    context.sceneParameters = &sceneParameters;
}

// ---- filters -------------------------------------------------------------------------------------

void FrustumCullRange(const CullingParameters& parameters, const AABB* bounds, uint32_t first, uint32_t end,
                      int32_t* out, uint32_t& outCount)
{
    for (uint32_t i = first; i < end; ++i)
        if (IntersectAABBPlaneBounds(bounds[i], parameters.cullingPlanes, parameters.cullingPlaneCount))
            out[outCount++] = int32_t(i);
}

bool ShadowCasterInRange(const ShadowCasterTestData& data, const SceneRendererRecord& record, const AABB& bounds)
{
    const BaseRenderer* renderer = record.renderer;
    if (renderer == nullptr || renderer->GetShadowCastingMode() == 0)
        return false;
    const RendererData& rendererData = renderer->GetRendererData();
    if (data.dropLightmapped &&
        (rendererData.m_LightmapIndex != 0xFFFF || rendererData.m_LightmapIndexDynamic != 0xFFFF))
        return false;
    if ((data.casterMask & (1u << (record.layer & 31))) == 0)
        return false;
    const float b = data.layerDistances[record.layer & 31];
    if (b == 0.0f)
        return true;
    if (data.spherical)
        return SqrMagnitude(bounds.m_Center - data.referencePosition) <= b * b;
    return !IsAABBOutsidePlane(bounds, Plane(data.planeNormal, data.planeOffset + b));
}

void FilterShadowCasters(const ShadowCasterTestData& data, const SceneRendererRecord* records, const AABB* bounds,
                         int32_t* indices, uint32_t& count)
{
    KeepIndices(indices, count, [&](int32_t i) { return ShadowCasterInRange(data, records[i], bounds[i]); });
}

void FilterPointLightShadowCasters(const ShadowCasterTestData& data, const SceneRendererRecord* records,
                                   const AABB* bounds, int32_t* indices, uint32_t& count)
{
    KeepIndices(indices, count, [&](int32_t i) {
        return ShadowCasterInRange(data, records[i], bounds[i]) &&
               BoxTouchesSphere(bounds[i], data.sphereCenter, data.sphereRadius);
    });
}

void FilterSpotLightShadowCasters(const ShadowCasterTestData& data, const SceneRendererRecord* records,
                                  const AABB* bounds, int32_t* indices, uint32_t& count)
{
    KeepIndices(indices, count, [&](int32_t i) {
        return ShadowCasterInRange(data, records[i], bounds[i]) &&
               IntersectAABBPlaneBounds(bounds[i], data.spotPlanes, 6);
    });
}

// ---- records -------------------------------------------------------------------------------------

ShadowCasterCullRecord::ShadowCasterCullRecord() : blocks(kMemTempJobAlloc)
{
    std::memset(static_cast<void*>(&parameters), 0, sizeof(parameters));
    for (dynamic_array<int32_t>& list : casters)
        list.set_memory_label(kMemTempJobAlloc);
}

ShadowCasterCullRecord::~ShadowCasterCullRecord()
{
    Wait();
}

void ShadowCasterCullRecord::Wait()
{
    WaitForJobFence(fence);
}

uint32_t ShadowCasterCullRecord::GetCasterCount() const
{
    uint32_t total = 0;
    for (const dynamic_array<int32_t>& list : casters)
        total += uint32_t(list.size());
    return total;
}

void SetupLightShadowCulling(const SharedLightData& light, const ShadowCullContext& context,
                             const CullingList lists[kCullListCount], ShadowCasterCullRecord& record)
{
    record.light = &light;
    record.lists = lists;
    for (int list = 0; list < kCullListCount; ++list)
        record.casters[list].resize_uninitialized(lists[list].count);

    const int32_t type = light.m_Type;
    const Vector3f lightVector = type == kLightDirectional ? light.GetForward() : light.GetWorldPosition();
    ShadowCullPlanes planes;
    CalculateShadowCullPlanes(context.orthographic, context.shadowFrustumPlanes, context.clipToWorld, context.position,
                              type, lightVector, 0, 1.0f, context.shadowDistanceOverFar, planes);

    CullingParameters& p = record.parameters;
    if (context.sceneParameters != nullptr)
        p = *context.sceneParameters;
    p.position = context.position;
    p.lodPosition = context.position;
    p.lodFieldOfView = context.fieldOfView;
    p.isOrthographic = context.orthographic;
    p.orthoSize = context.orthographicSize;
    p.cullingMask = context.cullingMask & light.m_CullingMask;
    static_assert(sizeof(p.cullingPlanes) / sizeof(p.cullingPlanes[0]) >= ShadowCullPlanes::kMaxPlanes);
    for (int32_t i = 0; i < planes.count; ++i)
        p.cullingPlanes[i] = planes.planes[i];
    p.cullingPlaneCount = planes.count;
    // The shadow range of a layer is tested by the caster filter (0 there means unlimited).
    p.layerCull = kLayerCullNone;
    if (const CullingParameters* scene = context.sceneParameters)
    {
        // The copy points into its own storage, not back into the camera's parameters.
        if (scene->lodMasks == scene->lodMaskSets)
            p.lodMasks = p.lodMaskSets;
        if (scene->lodFades == scene->lodFadeSets)
            p.lodFades = p.lodFadeSets;
    }

    ShadowCasterTestData& test = record.test;
    test.casterMask = p.cullingMask;
    test.dropLightmapped = type != kLightArea && light.m_Lightmapping == kLightmappingMixed && light.m_BakedIndex >= 0;
    std::memcpy(test.layerDistances, context.layerCullDistances, sizeof(test.layerDistances));
    test.spherical = context.layerCullSpherical;
    test.referencePosition = context.position;
    test.planeNormal = context.shadowFrustumPlanes[kPlaneFrustumFar].normal;
    test.planeOffset = context.baseDistance;
    test.sphereCenter = light.GetWorldPosition();
    test.sphereRadius = light.m_Range;
    if (type == kLightSpot)
    {
        Matrix4x4f flip, view, projection, clip;
        flip.SetIdentity();
        flip.Get(2, 2) = -1.0f;
        MultiplyMatrices4x4(flip, light.worldToLocal, view);
        projection.SetPerspectiveCotan(light.cotanHalfSpotAngle, 1e-4f, std::max(light.m_Range, 2e-4f));
        MultiplyMatrices4x4(projection, view, clip);
        ExtractProjectionPlanes(clip, test.spotPlanes);
    }
}

void ScheduleShadowCasterCulling(CullResults& results)
{
    if (results.shadowCullContext == nullptr)
        return;
    for (const ShadowedLight& shadowed : results.shadowedLights)
    {
        const int32_t active = shadowed.activeLightIndex;
        if (active < 0 || size_t(active) >= results.activeLights.size())
            continue;
        const SharedLightData* light = results.activeLights.lights[active].light;
        if (light == nullptr || FindShadowCasterRecord(results, light) != nullptr)
            continue;
        ShadowCasterCullRecord& record = *NewRecord(results, active);
        SetupLightShadowCulling(*light, *results.shadowCullContext, results.lists, record);
        record.visible = results.visible;
        ScheduleRecord(record);
    }
}

void ScheduleOffscreenShadowCasterCulling(size_t first, size_t end, CullResults& results)
{
    if (results.shadowCullContext == nullptr)
        return;
    end = std::min(end, results.activeLights.size());
    for (size_t i = first; i < end; ++i)
    {
        const ActiveLight& active = results.activeLights.lights[i];
        const SharedLightData* light = active.light;
        if (light == nullptr || !active.offScreen || light->m_Shadows.m_Type == 0 ||
            (light->m_Type != kLightSpot && light->m_Type != kLightPoint) ||
            FindShadowCasterRecord(results, light) != nullptr)
            continue;
        ShadowCasterCullRecord& record = *NewRecord(results, int32_t(i));
        SetupLightShadowCulling(*light, *results.shadowCullContext, results.lists, record);
        record.visible = results.visible;
        ScheduleRecord(record);
    }
}

ShadowCasterCullRecord* FindShadowCasterRecord(CullResults& results, const SharedLightData* light)
{
    for (ShadowCasterCullRecord* record : results.shadowCasterRecords)
        if (record->light == light)
            return record;
    return nullptr;
}
