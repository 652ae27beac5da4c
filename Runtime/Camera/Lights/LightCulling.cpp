// Light culling for one camera: gather, cull in job blocks, order into active lights, shadows.
#include "Runtime/Camera/Lights/LightCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Jobs/JobUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/Textures/Texture.h"

// ---- records ---------------------------------------------------------------------------------------

ActiveLights::ActiveLights() : lights(kMemTempJobAlloc)
{
}

ActiveLights::~ActiveLights()
{
    Clear();
}

ActiveLight& ActiveLights::Add()
{
    if (lights.size() == lights.capacity())
        lights.reserve(std::max<size_t>(1, lights.capacity() * 2));
    lights.resize_uninitialized(lights.size() + 1);
    ActiveLight& record = lights.back();
    record.light = nullptr;
    return record;
}

void ActiveLights::Clear()
{
    for (ActiveLight& record : lights)
        if (record.light != nullptr)
            record.light->Release(record.light->GetMemoryLabel());
    lights.clear();
    hasMainLight = false;
    directionalCount = visibleSpotCount = visiblePointCount = offScreenSpotCount = offScreenPointCount = 0;
    directionalShadows = false;
    built = false;
}

// ---- tests -----------------------------------------------------------------------------------------

bool IsLightUsable(const SharedLightData& light, uint32_t layerMask)
{
    if (light.m_Type == kLightArea)
        return false;
    if (light.m_BakedIndex >= 0 && light.m_Lightmapping != kLightmappingMixed)
        return false;
    if ((light.m_CullingMask & layerMask) == 0)
        return false;
    if (light.m_Intensity < 0.001f)
        return false;
    if (light.m_Type == kLightSpot && (light.m_Range < 0.001f || light.m_SpotAngle < 0.001f))
        return false;
    if (light.m_Type == kLightPoint)
        return light.m_Range >= 1e-8f;
    return true;
}

float LightLuminance(const SharedLightData& light)
{
    return light.m_Intensity * (0.3f * light.m_Color.r + 0.59f * light.m_Color.g + 0.11f * light.m_Color.b);
}

int32_t FindMainLightIndex(const SharedLightData* const* lights, int32_t count)
{
    int32_t best = -1;
    float bestScore = -1.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const SharedLightData& light = *lights[i];
        if (light.m_RenderMode == kLightRenderModeNotImportant)
            continue;
        float score = LightLuminance(light);
        if (light.m_Shadows.m_Type != 0)
            score *= 16.0f;
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

void GetCookieTextureInfo(LightCookieInfo& info, Texture* texture, bool forRendering)
{
    info = LightCookieInfo();
    if (texture == nullptr)
        return;
    info.textureID = static_cast<int32_t>(forRendering ? texture->GetTextureID() : texture->GetUnscaledTextureID());
    info.dimension = texture->GetDimension();
    info.kind = 0;
    const float w = static_cast<float>(forRendering ? texture->GetDeviceWidth() : texture->GetDataWidth());
    const float h = static_cast<float>(forRendering ? texture->GetDeviceHeight() : texture->GetDataHeight());
    info.texelSizeX = w != 0.0f ? 1.0f / w : 0.0f;
    info.texelSizeY = h != 0.0f ? 1.0f / h : 0.0f;
    info.width = w;
    info.height = h;
    const bool linear = IsActiveColorSpaceLinear();
    info.decodeValues = GetTextureDecodeValues(texture->GetUsageMode(), linear && texture->GetStoredColorSpace() != 0);
}

// ---- screen rectangles ------------------------------------------------------------------------------

namespace
{
// The light's volume as points and the edges between them.
struct LightVolume
{
    Vector3f points[8];
    int32_t pointCount;
    const uint8_t (*edges)[2];
    int32_t edgeCount;
};

const uint8_t kCubeEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                   {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
const uint8_t kPyramidEdges[8][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {2, 4}, {4, 3}, {3, 1}};

void SpotPyramid(const SharedLightData& light, Vector3f out[5])
{
    const Vector3f p = light.GetWorldPosition();
    const Vector3f forward = light.localToWorld.GetAxisZ();
    const Vector3f right = light.localToWorld.GetAxisX();
    const Vector3f up = light.localToWorld.GetAxisY();
    const float range = light.m_Range;
    const float h = range / light.cotanHalfSpotAngle;
    const Vector3f far = p + forward * range;
    out[0] = p;
    out[1] = far - right * h - up * h;
    out[2] = far + right * h - up * h;
    out[3] = far - right * h + up * h;
    out[4] = far + right * h + up * h;
}

void BuildVolume(const SharedLightData& light, LightVolume& volume)
{
    if (light.m_Type == kLightSpot)
    {
        SpotPyramid(light, volume.points);
        volume.pointCount = 5;
        volume.edges = kPyramidEdges;
        volume.edgeCount = 8;
        return;
    }
    const Vector3f p = light.GetWorldPosition();
    const float r = light.m_Range;
    for (int i = 0; i < 8; ++i)
        volume.points[i] = p + Vector3f((i & 1) ? r : -r, (i & 2) ? r : -r, (i & 4) ? r : -r);
    volume.pointCount = 8;
    volume.edges = kCubeEdges;
    volume.edgeCount = 12;
}
} // namespace

void CalculateLightScreenRects(const LightCullingParameters& parameters, const SharedLightData& light, Rectf* outRects,
                               int32_t& outEyeMask)
{
    LightVolume volume;
    BuildVolume(light, volume);
    // The camera's forward plane, moved a little past the near plane so clipped points project.
    const Vector3f planePoint = parameters.position + parameters.forward * parameters.nearDistance;
    Plane plane(parameters.forward, -Dot(parameters.forward, planePoint));
    plane.distance -= 1e-4f * (light.m_Range + std::fabs(plane.distance));

    Vector3f clipped[8 + 12];
    float distances[8];
    int32_t clippedCount = 0;
    for (int32_t i = 0; i < volume.pointCount; ++i)
    {
        distances[i] = plane.GetDistanceToPoint(volume.points[i]);
        if (distances[i] >= 0.0f)
            clipped[clippedCount++] = volume.points[i];
    }
    // Only a volume the plane cuts has edges to clip.
    if (clippedCount != volume.pointCount)
        for (int32_t e = 0; e < volume.edgeCount; ++e)
        {
            const int32_t ia = volume.edges[e][0], ib = volume.edges[e][1];
            const float da = distances[ia], db = distances[ib];
            if ((da < 0.0f) != (db < 0.0f))
                clipped[clippedCount++] =
                    volume.points[ia] + (volume.points[ib] - volume.points[ia]) * (da / (da - db));
        }

    outEyeMask = 0;
    const int32_t eyes = parameters.stereo ? 2 : 1;
    for (int32_t eye = 0; eye < eyes; ++eye)
    {
        float minX = std::numeric_limits<float>::infinity(), minY = minX;
        float maxX = -minX, maxY = -minX;
        const Matrix4x4f& m = parameters.worldToClip[eye];
        for (int32_t i = 0; i < clippedCount; ++i)
        {
            const Vector3f& p = clipped[i];
            const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
            float x = 0.0f, y = 0.0f;
            if (std::fabs(w) > 1e-7f)
            {
                x = (m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3)) / w;
                y = (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3)) / w;
            }
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
        minX = std::max(minX, -1.0f);
        minY = std::max(minY, -1.0f);
        maxX = std::min(maxX, 1.0f);
        maxY = std::min(maxY, 1.0f);
        if (minX < maxX && minY < maxY)
        {
            outRects[eye] =
                Rectf{(minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f};
            outEyeMask |= 1 << eye;
        }
        else
            outRects[eye] = Rectf{0, 0, 0, 0};
    }
}

// ---- records of lights ------------------------------------------------------------------------------

namespace
{
void FillCommon(ActiveLight& record, SharedLightData& light)
{
    light.AddRef();
    record.light = &light;
    record.shadowedLightIndex = -1;
    record.bakeState = light.GetBakeState();
    record.cullingMask = light.m_CullingMask;
    record.hasCookie = light.hasCookie;
    GetCookieTextureInfo(record.cookie, light.hasCookie ? light.m_Cookie.Resolve() : nullptr, true);
    record.renderMode = light.m_RenderMode;
    record.lightType = light.m_Type;
    record.luminance = LightLuminance(light);
    record.stereo = false;
    record.touchesNearPlane = record.touchesFarPlane = false;
}

void AddDirectionalActiveLights(SharedLightData* const* lights, int32_t count, ActiveLights& active)
{
    const int32_t main = FindMainLightIndex(lights, count);
    active.hasMainLight = main >= 0;
    active.directionalShadows = false;
    auto add = [&](SharedLightData& light) {
        ActiveLight& r = active.Add();
        FillCommon(r, light);
        r.shadowsInView = true;
        r.visible = true;
        const float inf = std::numeric_limits<float>::infinity();
        r.boundsCenter = Vector3f(0, 0, 0);
        r.boundsExtents = Vector3f(inf, inf, inf);
        r.screenRects[0] = r.screenRects[1] = Rectf{0, 0, 1, 1};
        r.sphereCenter = Vector3f(0, 0, 0);
        r.sphereRadius = 0;
        r.position = Vector3f(0, 0, 0);
        r.range = 0;
        r.offScreen = false;
        r.fade = 1.0f;
        if (light.m_Shadows.m_Type != 0)
            active.directionalShadows = true;
    };
    if (main >= 0)
        add(*lights[main]);
    for (int32_t i = 0; i < count; ++i)
        if (i != main)
            add(*lights[i]);
    active.directionalCount = count;
}

dynamic_array<LightCullingCallback*>& Callbacks()
{
    static dynamic_array<LightCullingCallback*> list(kMemRenderer);
    return list;
}

enum
{
    kMaxLightCullBlocks = 16,
    kMinLightsPerBlock = 64,
};

struct LightCullJobData
{
    const LightCullingParameters* parameters;
    SharedLightData* const* lights;
    const Vector4f* spheres; // centre and radius
    int32_t count;
    int32_t blockSize;
    int32_t* visible; // per block: [first, first + visibleCounts[b])
    int32_t* nearView;
    float* nearFades;
    Rectf* rects; // 2 per light
    int32_t* eyeMasks;
    int32_t visibleCounts[kMaxLightCullBlocks];
    int32_t nearCounts[kMaxLightCullBlocks];
};

void LightCullJob(void* userData, uint32_t block)
{
    LightCullJobData& d = *static_cast<LightCullJobData*>(userData);
    const int32_t first = static_cast<int32_t>(block) * d.blockSize;
    const int32_t end = std::min(d.count, first + d.blockSize);
    int32_t visible = 0, nearView = 0;
    for (int32_t i = first; i < end; ++i)
    {
        d.eyeMasks[i] = 0;
        const Vector3f centre(d.spheres[i].x, d.spheres[i].y, d.spheres[i].z);
        const float radius = d.spheres[i].w;
        const float distance =
            DistanceBehindPlanes(centre, d.parameters->cullingPlanes, d.parameters->cullingPlaneCount);
        if (distance < radius)
        {
            d.visible[first + visible++] = i;
            CalculateLightScreenRects(*d.parameters, *d.lights[i], d.rects + 2 * i, d.eyeMasks[i]);
        }
        else if (distance < 2.0f * radius)
        {
            d.nearView[first + nearView] = i;
            d.nearFades[first + nearView] = 1.0f - (distance - radius) / radius;
            ++nearView;
        }
    }
    d.visibleCounts[block] = visible;
    d.nearCounts[block] = nearView;
}
} // namespace

void RegisterLightCullingCallback(LightCullingCallback* callback)
{
    Callbacks().push_back(callback);
}

void UnregisterLightCullingCallback(LightCullingCallback* callback)
{
    dynamic_array<LightCullingCallback*>& list = Callbacks();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == callback)
        {
            list.erase(list.begin() + i);
            return;
        }
}

void SetupLocalActiveLight(const CameraDepthRecord& depthRecord, const LightCullingParameters& parameters,
                           const Vector3f& sphereCenter, float sphereRadius, const Rectf* rects, bool stereo,
                           bool visible, ActiveLight& record, SharedLightData& light, float fade)
{
    FillCommon(record, light);
    record.visible = visible;
    record.stereo = stereo;
    record.screenRects[0] = record.screenRects[1] = Rectf{0, 0, 0, 0};
    if (rects != nullptr)
    {
        record.screenRects[0] = rects[0];
        if (stereo)
            record.screenRects[1] = rects[1];
    }
    record.fade = fade;
    record.sphereCenter = sphereCenter;
    record.sphereRadius = sphereRadius;
    record.position = light.GetWorldPosition();
    record.range = light.m_Range;
    record.offScreen = !visible;

    const Vector3f& forward = depthRecord.forward;
    const float depth = Dot(forward, sphereCenter) - Dot(forward, parameters.position);
    float nearDepth = depth - sphereRadius;
    if (light.m_Type == kLightPoint)
    {
        record.boundsCenter = sphereCenter;
        record.boundsExtents = Vector3f(sphereRadius, sphereRadius, sphereRadius);
        record.touchesNearPlane = parameters.nearClip * 1.001f >= depth - 1.27f * sphereRadius;
        record.touchesFarPlane = parameters.farClip * 0.999f <= depth + 1.27f * sphereRadius;
    }
    else
    {
        Vector3f points[5];
        SpotPyramid(light, points);
        float minDepth = std::numeric_limits<float>::infinity(), maxDepth = -minDepth;
        Vector3f lo = points[0], hi = points[0];
        for (const Vector3f& p : points)
        {
            const float d = Dot(forward, p) - Dot(forward, parameters.position);
            minDepth = std::min(minDepth, d);
            maxDepth = std::max(maxDepth, d);
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        record.touchesNearPlane = parameters.nearClip * 1.001f >= minDepth;
        record.touchesFarPlane = parameters.farClip * 0.999f <= maxDepth;
        nearDepth = std::max(minDepth, nearDepth);
        if (depthRecord.farClip < nearDepth)
        {
            record.visible = false;
            record.screenRects[0] = record.screenRects[1] = Rectf{0, 0, 0, 0};
        }
        record.boundsCenter = (lo + hi) * 0.5f;
        record.boundsExtents = (hi - lo) * 0.5f;
    }
    record.shadowsInView = nearDepth < parameters.shadowDistance && depthRecord.shadows;
    if (record.shadowsInView && parameters.shadowCullValid)
    {
        const float reach = sphereRadius + parameters.shadowCullRadius;
        if (SqrMagnitude(sphereCenter - parameters.shadowCullCenter) > reach * reach)
            record.shadowsInView = false;
        // The render loops' finer shadow-bounds test joins here with the shadow-map passes.
    }
    if (record.bakeState == kLightBakeMixed && !record.shadowsInView)
    {
        // Its direct light is in the lightmaps.
        record.visible = false;
        record.screenRects[0] = record.screenRects[1] = Rectf{0, 0, 0, 0};
    }
}

void AssignShadowedLights(ActiveLights& active, dynamic_array<ShadowedLight>& shadowed, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i)
    {
        ActiveLight& record = active.lights[i];
        if (record.visible && record.shadowsInView && record.light->m_Shadows.m_Type != 0)
        {
            record.shadowedLightIndex = static_cast<int32_t>(shadowed.size());
            shadowed.push_back(ShadowedLight{static_cast<int32_t>(i)});
        }
        else
            record.shadowedLightIndex = -1;
    }
}

void CullLights(const LightCullingParameters& parameters, ActiveLights& active, dynamic_array<ShadowedLight>& shadowed,
                bool wantShadowCasters)
{
    LightManager* manager = GetLightManager();
    const int32_t lightCount = manager != nullptr ? manager->GetLightCount() : 0;
    if (lightCount == 0 && Callbacks().empty())
    {
        active.hasMainLight = false;
        active.directionalShadows = false;
        return;
    }
    active.Clear();
    shadowed.clear();
    active.built = true;

    // Gather.
    dynamic_array<SharedLightData*> directional(kMemTempAlloc);
    dynamic_array<SharedLightData*> local(kMemTempAlloc);
    dynamic_array<Vector4f> spheres(kMemTempAlloc);
    directional.reserve(lightCount);
    local.reserve(lightCount);
    spheres.reserve(lightCount);
    for (Light* light = manager != nullptr ? manager->GetFirst() : nullptr; light != nullptr;
         light = manager->GetNext(*light))
    {
        SharedLightData& data = *light->GetSharedLightData();
        if (!IsLightUsable(data, parameters.cullingMask))
            continue;
        if (data.m_Type == kLightDirectional)
            directional.push_back(&data);
        else if (data.m_Type == kLightSpot || data.m_Type == kLightPoint)
        {
            const Vector3f p = data.GetWorldPosition();
            const float radius = data.m_Type == kLightSpot ? data.m_Range * data.invCosHalfSpotAngle : data.m_Range;
            local.push_back(&data);
            spheres.push_back(Vector4f(p.x, p.y, p.z, radius));
        }
        else
            LogMessage("Unsupported light type", 0, "", __LINE__, kLogModeError, data.ownerInstanceID);
    }

    active.lights.reserve(directional.size() + local.size());
    AddDirectionalActiveLights(directional.data(), static_cast<int32_t>(directional.size()), active);
    AssignShadowedLights(active, shadowed, 0, active.size());

    // Cull the local lights in blocks.
    const int32_t count = static_cast<int32_t>(local.size());
    dynamic_array<int32_t> visibleIdx(kMemTempJobAlloc), nearIdx(kMemTempJobAlloc), eyeMasks(kMemTempJobAlloc);
    dynamic_array<float> nearFades(kMemTempJobAlloc);
    dynamic_array<Rectf> rects(kMemTempJobAlloc);
    visibleIdx.resize_uninitialized(count);
    nearIdx.resize_uninitialized(count);
    nearFades.resize_uninitialized(count);
    eyeMasks.resize_uninitialized(count);
    rects.resize_uninitialized(size_t(count) * 2);
    int32_t visibleCount = 0, nearCount = 0;
    if (count > 0)
    {
        LightCullJobData data;
        data.parameters = &parameters;
        data.lights = local.data();
        data.spheres = spheres.data();
        data.count = count;
        const int32_t blocks = std::clamp<int32_t>(ComputeJobCount(count, kMinLightsPerBlock), 1, kMaxLightCullBlocks);
        data.blockSize = (count + blocks - 1) / blocks;
        const int32_t used = (count + data.blockSize - 1) / data.blockSize;
        data.visible = visibleIdx.data();
        data.nearView = nearIdx.data();
        data.nearFades = nearFades.data();
        data.rects = rects.data();
        data.eyeMasks = eyeMasks.data();
        if (used == 1)
            LightCullJob(&data, 0); // one block: not worth a job's hand-over
        else
        {
            JobFence fence;
            ScheduleJobForEach(fence, &LightCullJob, &data, used, nullptr);
            WaitForJobFence(fence);
        }
        // Combine the blocks in order.
        for (int32_t b = 0; b < used; ++b)
        {
            const int32_t first = b * data.blockSize;
            for (int32_t k = 0; k < data.visibleCounts[b]; ++k)
                visibleIdx[visibleCount++] = visibleIdx[first + k];
            for (int32_t k = 0; k < data.nearCounts[b]; ++k)
            {
                nearFades[nearCount] = nearFades[first + k];
                nearIdx[nearCount++] = nearIdx[first + k];
            }
        }
    }

    nearIdx.resize_uninitialized(nearCount);
    nearFades.resize_uninitialized(nearCount);

    // Local lights: visible spot, visible point, then the near-view ones.
    CameraDepthRecord depth;
    depth.forward = parameters.forward;
    depth.offset = -Dot(parameters.forward, parameters.position);
    depth.farClip = parameters.farClip;
    depth.shadows = parameters.shadowDistance > parameters.nearClip;
    const size_t firstLocal = active.size();
    const int32_t types[2] = {kLightSpot, kLightPoint};
    int64_t* visibleCounters[2] = {&active.visibleSpotCount, &active.visiblePointCount};
    int64_t* offScreenCounters[2] = {&active.offScreenSpotCount, &active.offScreenPointCount};
    for (int t = 0; t < 2; ++t)
    {
        int64_t counter = 0;
        for (int32_t k = 0; k < visibleCount; ++k)
        {
            const int32_t i = visibleIdx[k];
            if (local[i]->m_Type != types[t])
                continue;
            if (eyeMasks[i] != 0)
            {
                const Vector3f centre(spheres[i].x, spheres[i].y, spheres[i].z);
                SetupLocalActiveLight(depth, parameters, centre, spheres[i].w, rects.data() + 2 * i, parameters.stereo,
                                      true, active.Add(), *local[i], 1.0f);
                ++counter;
            }
            else
            {
                // Seen by no eye: kept as a near-view light with full fade.
                nearIdx.push_back(i);
                nearFades.push_back(1.0f);
                ++nearCount;
            }
        }
        for (LightCullingCallback* callback : Callbacks())
            callback(depth, active, counter, types[t]);
        *visibleCounters[t] = counter;
    }
    for (int t = 0; t < 2; ++t)
    {
        int64_t counter = 0;
        for (int32_t k = 0; k < nearCount; ++k)
        {
            const int32_t i = nearIdx[k];
            if (local[i]->m_Type != types[t])
                continue;
            const Vector3f centre(spheres[i].x, spheres[i].y, spheres[i].z);
            SetupLocalActiveLight(depth, parameters, centre, spheres[i].w, nullptr, false, false, active.Add(),
                                  *local[i], nearFades[k]);
            ++counter;
        }
        *offScreenCounters[t] = counter;
    }

    QualitySettings* quality = GetQualitySettingsPtr();
    const bool shadowsOn = quality != nullptr && quality->GetCurrent().shadows != 0;
    if (shadowsOn && wantShadowCasters)
        AssignShadowedLights(active, shadowed, firstLocal,
                             firstLocal + size_t(active.visibleSpotCount + active.visiblePointCount));
    // Shadow-caster culling of the shadowed lights joins here with the shadow-map passes.
}

void SetLightScissorRect(const Rectf* rects, bool stereo, int32_t eye, const Rectf& viewport, bool relative,
                         GfxDevice& device)
{
    Rectf r = rects[stereo ? (eye & 1) : 0];
    r.x *= viewport.width;
    r.y *= viewport.height;
    r.width *= viewport.width;
    r.height *= viewport.height;
    if (!relative)
    {
        r.x += viewport.x;
        r.y += viewport.y;
    }
    device.SetScissorRect(RectfToRectInt(r));
}

void ClearLightScissorRect(bool restore, const RectInt& saved, GfxDevice& device)
{
    if (restore)
        device.SetScissorRect(saved);
    else
        device.DisableScissor();
}
