// Light culling for one camera: gather, cull in job blocks, order into active lights, shadows.
#include "Runtime/Camera/Lights/LightCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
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

namespace
{
// Inlined into the gather, which asks it of every listed light each cull.
inline bool IsUsable(const SharedLightData& light, uint32_t layerMask)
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
} // namespace

bool IsLightUsable(const SharedLightData& light, uint32_t layerMask)
{
    return IsUsable(light, layerMask);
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

// Points one array per coordinate, so that the loops over them run four points at a time. The
// volume's eight slots are always filled (a pyramid's last three repeat its apex); `count` are the
// volume's own. Clipping adds up to one point per edge.
struct Outline
{
    static constexpr int32_t kMaxPoints = 8 + 12;
    alignas(16) float x[kMaxPoints];
    alignas(16) float y[kMaxPoints];
    alignas(16) float z[kMaxPoints];
    int32_t count;
};

// The light's volume: a point light's cube around its range, a spot light's pyramid.
void BuildVolume(const SharedLightData& light, Outline& volume)
{
    if (light.m_Type == kLightSpot)
    {
        Vector3f points[5];
        SpotPyramid(light, points);
        for (int32_t i = 0; i < 8; ++i)
        {
            const Vector3f& p = points[i < 5 ? i : 0];
            volume.x[i] = p.x;
            volume.y[i] = p.y;
            volume.z[i] = p.z;
        }
        volume.count = 5;
        return;
    }
    const Vector3f p = light.GetWorldPosition();
    const float r = light.m_Range;
    for (int32_t i = 0; i < 8; ++i)
    {
        volume.x[i] = p.x + ((i & 1) ? r : -r);
        volume.y[i] = p.y + ((i & 2) ? r : -r);
        volume.z[i] = p.z + ((i & 4) ? r : -r);
    }
    volume.count = 8;
}

// The part of the volume in front of the plane (distances[i] >= 0): the points in front, then
// where the plane cuts the edges.
void ClipVolume(const Outline& volume, const float* distances, bool spot, Outline& out)
{
    int32_t count = 0;
    for (int32_t i = 0; i < volume.count; ++i)
        if (distances[i] >= 0.0f)
        {
            out.x[count] = volume.x[i];
            out.y[count] = volume.y[i];
            out.z[count] = volume.z[i];
            ++count;
        }
    const uint8_t(*edges)[2] = spot ? kPyramidEdges : kCubeEdges;
    const int32_t edgeCount = spot ? 8 : 12;
    for (int32_t e = 0; e < edgeCount; ++e)
    {
        const int32_t ia = edges[e][0], ib = edges[e][1];
        const float da = distances[ia], db = distances[ib];
        if ((da < 0.0f) != (db < 0.0f))
        {
            const float t = da / (da - db);
            out.x[count] = volume.x[ia] + (volume.x[ib] - volume.x[ia]) * t;
            out.y[count] = volume.y[ia] + (volume.y[ib] - volume.y[ia]) * t;
            out.z[count] = volume.z[ia] + (volume.z[ib] - volume.z[ia]) * t;
            ++count;
        }
    }
    out.count = count;
    // Whole groups of four for the projection; the repeats of the first point change no bounds.
    for (int32_t i = count; i < ((count + 3) & ~3); ++i)
    {
        out.x[i] = out.x[0];
        out.y[i] = out.y[0];
        out.z[i] = out.z[0];
    }
}

// The rectangle, in normalized viewport units, around the outline's points as eye matrix `m`
// projects them; false when it is empty on screen. `padded` (a multiple of four) points are
// projected; kPadded gives it at compile time where it is known (an unclipped volume's eight).
template<int32_t kPadded>
bool ProjectOutline(const Matrix4x4f& m, const Outline& outline, int32_t paddedAtRunTime, Rectf& out)
{
    const int32_t padded = kPadded > 0 ? kPadded : paddedAtRunTime;
    const float m00 = m.Get(0, 0), m01 = m.Get(0, 1), m02 = m.Get(0, 2), m03 = m.Get(0, 3);
    const float m10 = m.Get(1, 0), m11 = m.Get(1, 1), m12 = m.Get(1, 2), m13 = m.Get(1, 3);
    const float m30 = m.Get(3, 0), m31 = m.Get(3, 1), m32 = m.Get(3, 2), m33 = m.Get(3, 3);
    alignas(16) float sx[Outline::kMaxPoints], sy[Outline::kMaxPoints], sw[Outline::kMaxPoints];
    for (int32_t i = 0; i < padded; ++i)
    {
        const float px = outline.x[i], py = outline.y[i], pz = outline.z[i];
        sx[i] = m00 * px + m01 * py + m02 * pz + m03;
        sy[i] = m10 * px + m11 * py + m12 * pz + m13;
        sw[i] = m30 * px + m31 * py + m32 * pz + m33;
    }
    // A point on the camera's plane projects to the centre: 0 / 1, which keeps the divides below
    // free of conditions (the quiet comparison lets them run four at a time).
    for (int32_t i = 0; i < padded; ++i)
    {
        const bool finite = std::isgreater(std::fabs(sw[i]), 1e-7f);
        sx[i] = finite ? sx[i] : 0.0f;
        sy[i] = finite ? sy[i] : 0.0f;
        sw[i] = finite ? sw[i] : 1.0f;
    }
    for (int32_t i = 0; i < padded; ++i)
    {
        sx[i] /= sw[i];
        sy[i] /= sw[i];
    }
    // Bounds per lane of four, then across the lanes. Taking the points in another order changes
    // at most which zero (+0 or -0) a bound holds, and no rectangle below tells those apart.
    const float inf = std::numeric_limits<float>::infinity();
    float lo[4] = {inf, inf, inf, inf}, loY[4] = {inf, inf, inf, inf};
    float hi[4] = {-inf, -inf, -inf, -inf}, hiY[4] = {-inf, -inf, -inf, -inf};
    for (int32_t g = 0; g < padded; g += 4)
        for (int32_t l = 0; l < 4; ++l)
        {
            lo[l] = std::min(lo[l], sx[g + l]);
            loY[l] = std::min(loY[l], sy[g + l]);
            hi[l] = std::max(hi[l], sx[g + l]);
            hiY[l] = std::max(hiY[l], sy[g + l]);
        }
    float minX = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
    float minY = std::min(std::min(loY[0], loY[1]), std::min(loY[2], loY[3]));
    float maxX = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
    float maxY = std::max(std::max(hiY[0], hiY[1]), std::max(hiY[2], hiY[3]));
    minX = std::max(minX, -1.0f);
    minY = std::max(minY, -1.0f);
    maxX = std::min(maxX, 1.0f);
    maxY = std::min(maxY, 1.0f);
    if (minX < maxX && minY < maxY)
    {
        out = Rectf{(minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f};
        return true;
    }
    out = Rectf{0, 0, 0, 0};
    return false;
}
} // namespace

void CalculateLightScreenRects(const LightCullingParameters& parameters, const SharedLightData& light, Rectf* outRects,
                               int32_t& outEyeMask)
{
    Outline volume;
    BuildVolume(light, volume);
    // The camera's forward plane, moved a little past the near plane so clipped points project.
    const Vector3f planePoint = parameters.position + parameters.forward * parameters.nearDistance;
    Plane plane(parameters.forward, -Dot(parameters.forward, planePoint));
    plane.distance -= 1e-4f * (light.m_Range + std::fabs(plane.distance));

    alignas(16) float distances[8];
    const float nx = plane.normal.x, ny = plane.normal.y, nz = plane.normal.z, d = plane.distance;
    for (int32_t i = 0; i < 8; ++i)
        distances[i] = nx * volume.x[i] + ny * volume.y[i] + nz * volume.z[i] + d;
    int32_t inFront = 0;
    for (int32_t i = 0; i < 8; ++i)
        inFront += std::isgreaterequal(distances[i], 0.0f) ? 1 : 0;
    const bool wholly = inFront == 8;
    outEyeMask = 0;
    const int32_t eyes = parameters.stereo ? 2 : 1;
    if (inFront == 0)
    {
        // Wholly behind the camera: nothing to see.
        for (int32_t eye = 0; eye < eyes; ++eye)
            outRects[eye] = Rectf{0, 0, 0, 0};
        return;
    }

    // A volume wholly in front of the plane (the common case) projects as it is, eight points
    // with a pyramid's apex repeated; a cut one projects its clipped outline.
    Outline clipped;
    int32_t padded = 0;
    if (!wholly)
    {
        ClipVolume(volume, distances, light.m_Type == kLightSpot, clipped);
        padded = (clipped.count + 3) & ~3;
    }

    for (int32_t eye = 0; eye < eyes; ++eye)
    {
        const bool seen = wholly ? ProjectOutline<8>(parameters.worldToClip[eye], volume, 8, outRects[eye])
                                 : ProjectOutline<0>(parameters.worldToClip[eye], clipped, padded, outRects[eye]);
        if (seen)
            outEyeMask |= 1 << eye;
    }
}

// ---- screen rectangles kept between culls ----------------------------------------------------------

namespace
{
constexpr int32_t kViewInputCount = 40;

// Everything of the view that CalculateLightScreenRects reads.
void ViewInputs(const LightCullingParameters& parameters, float out[kViewInputCount])
{
    std::memcpy(out, parameters.worldToClip[0].GetPtr(), 16 * sizeof(float));
    std::memcpy(out + 16, parameters.worldToClip[1].GetPtr(), 16 * sizeof(float));
    out[32] = parameters.position.x;
    out[33] = parameters.position.y;
    out[34] = parameters.position.z;
    out[35] = parameters.forward.x;
    out[36] = parameters.forward.y;
    out[37] = parameters.forward.z;
    out[38] = parameters.nearDistance;
    out[39] = parameters.stereo ? 1.0f : 0.0f;
}

// Everything of the light that CalculateLightScreenRects reads: its axes (a spot light's) and
// position, range, cone and type.
void LightInputs(const SharedLightData& light, float out[16])
{
    // A point light's cube does not turn with the light: its axes are left out (and not read).
    const float* m = light.localToWorld.GetPtr();
    const bool spot = light.m_Type == kLightSpot;
    for (int32_t column = 0; column < 3; ++column)
        for (int32_t row = 0; row < 3; ++row)
            out[column * 3 + row] = spot ? m[column * 4 + row] : 0.0f;
    for (int32_t row = 0; row < 3; ++row)
        out[9 + row] = m[12 + row];
    out[12] = light.m_Range;
    out[13] = light.cotanHalfSpotAngle;
    std::memcpy(&out[14], &light.m_Type, sizeof(float));
    out[15] = 0.0f;
}

// The view number the memo's rectangles must carry to be taken: the same as the last cull's when
// the view is bit for bit the same, else a new one.
uint32_t MemoView(LightCullingMemory& memory, const LightCullingParameters& parameters)
{
    float inputs[kViewInputCount];
    ViewInputs(parameters, inputs);
    if (memory.view == 0 || std::memcmp(inputs, memory.viewInputs, sizeof(inputs)) != 0)
    {
        std::memcpy(memory.viewInputs, inputs, sizeof(inputs));
        memory.view = memory.view + 1 != 0 ? memory.view + 1 : 1;
    }
    return memory.view;
}

// CalculateLightScreenRects, or what it gave for the same light in the same view.
void ScreenRects(const LightCullingParameters& parameters, const SharedLightData& light, LightScreenRectMemo* memo,
                 uint32_t view, Rectf* outRects, int32_t& outEyeMask)
{
    if (memo == nullptr)
    {
        CalculateLightScreenRects(parameters, light, outRects, outEyeMask);
        return;
    }
    float inputs[16];
    LightInputs(light, inputs);
    if (memo->view == view && std::memcmp(memo->lightInputs, inputs, sizeof(inputs)) == 0)
    {
        outRects[0] = memo->rects[0];
        if (parameters.stereo)
            outRects[1] = memo->rects[1];
        outEyeMask = memo->eyeMask;
        return;
    }
    CalculateLightScreenRects(parameters, light, outRects, outEyeMask);
    std::memcpy(memo->lightInputs, inputs, sizeof(inputs));
    memo->view = view;
    memo->eyeMask = outEyeMask;
    memo->rects[0] = outRects[0];
    if (parameters.stereo)
        memo->rects[1] = outRects[1];
}
} // namespace

// ---- records of lights ------------------------------------------------------------------------------

namespace
{
// The references the previous cull's records held. A new record naming the same light at the same
// place takes that reference over instead of counting it up and down again (frame after frame the
// list mostly repeats itself); the rest are released once the new list holds its own.
struct CarriedReferences
{
    SharedLightData** lights = nullptr;
    size_t count = 0;

    void Take(SharedLightData& light, size_t index)
    {
        if (index < count && lights[index] == &light)
        {
            lights[index] = nullptr;
            return;
        }
        light.AddRef();
    }
    void ReleaseRest()
    {
        for (size_t i = 0; i < count; ++i)
            if (lights[i] != nullptr)
                lights[i]->Release(lights[i]->GetMemoryLabel());
        count = 0;
    }
};

void FillCommon(ActiveLight& record, SharedLightData& light, CarriedReferences* carried, size_t index)
{
    if (carried != nullptr)
        carried->Take(light, index);
    else
        light.AddRef();
    record.light = &light;
    record.shadowedLightIndex = -1;
    record.bakeState = light.GetBakeState();
    record.cullingMask = light.m_CullingMask;
    record.hasCookie = light.hasCookie;
    if (light.hasCookie)
        GetCookieTextureInfo(record.cookie, light.m_Cookie.Resolve(), true);
    else
        record.cookie = LightCookieInfo();
    record.renderMode = light.m_RenderMode;
    record.lightType = light.m_Type;
    record.luminance = LightLuminance(light);
    record.stereo = false;
    record.touchesNearPlane = record.touchesFarPlane = false;
}

void AddDirectionalRecords(SharedLightData* const* lights, int32_t count, ActiveLights& active,
                           CarriedReferences& carried)
{
    const int32_t main = FindMainLightIndex(lights, count);
    active.hasMainLight = main >= 0;
    active.directionalShadows = false;
    auto add = [&](SharedLightData& light) {
        ActiveLight& r = active.Add();
        FillCommon(r, light, &carried, active.size() - 1);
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
    const int32_t* slots;      // per light: its place in the light manager's list
    LightScreenRectMemo* memo; // per place in the list; null to compute every rectangle
    uint32_t memoView;
    const float* centreX; // the spheres, one array per coordinate
    const float* centreY;
    const float* centreZ;
    const float* radii;
    float* behind; // per light: the distance behind the planes
    int32_t count;
    int32_t blockSize;
    int32_t* visible; // per block: [first, first + visibleCounts[b])
    int32_t* nearView;
    Rectf* rects; // 2 per light
    int32_t* eyeMasks;
    int32_t visibleCounts[kMaxLightCullBlocks];
    int32_t nearCounts[kMaxLightCullBlocks];
};

typedef float Float4 __attribute__((vector_size(16)));

inline Float4 LoadFloat4(const float* at)
{
    Float4 v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

// For each light, how far its centre lies behind the plane it is least behind (0 when behind
// none), as DistanceBehindPlanes gives it, for a camera's six planes: four lights at a time over
// whole groups of four (the arrays are padded), the same sums in the same order, no branches.
void DistancesBehindSixPlanes(const float* __restrict planes, const float* __restrict cx, const float* __restrict cy,
                              const float* __restrict cz, float* __restrict out, int32_t firstGroup, int32_t endGroup)
{
    constexpr float kNone = -std::numeric_limits<float>::infinity();
    const Float4 none = {kNone, kNone, kNone, kNone};
    const Float4 zero = {0, 0, 0, 0};
    for (int32_t g = firstGroup; g < endGroup; ++g)
    {
        const Float4 x = LoadFloat4(cx + 4 * g), y = LoadFloat4(cy + 4 * g), z = LoadFloat4(cz + 4 * g);
        Float4 nearest = none;
        for (int32_t p = 0; p < 6; ++p)
        {
            const Float4 e = planes[p] * x + planes[6 + p] * y + planes[12 + p] * z + planes[18 + p];
            const Float4 candidate = e < zero ? e : none;
            nearest = nearest < candidate ? candidate : nearest;
        }
        const Float4 behind = nearest != none ? -nearest : zero;
        std::memcpy(out + 4 * g, &behind, sizeof(behind));
    }
}

void LightCullJob(void* userData, uint32_t block)
{
    LightCullJobData& d = *static_cast<LightCullJobData*>(userData);
    const int32_t first = static_cast<int32_t>(block) * d.blockSize;
    const int32_t end = std::min(d.count, first + d.blockSize);
    const LightCullingParameters& parameters = *d.parameters;
    if (parameters.cullingPlaneCount == 6)
    {
        float planes[24];
        for (int32_t p = 0; p < 6; ++p)
        {
            planes[p] = parameters.cullingPlanes[p].normal.x;
            planes[6 + p] = parameters.cullingPlanes[p].normal.y;
            planes[12 + p] = parameters.cullingPlanes[p].normal.z;
            planes[18 + p] = parameters.cullingPlanes[p].distance;
        }
        // Blocks start on a group of four; the last may end inside the padding.
        DistancesBehindSixPlanes(planes, d.centreX, d.centreY, d.centreZ, d.behind, first / 4, (end + 3) / 4);
    }
    else
        for (int32_t i = first; i < end; ++i)
            d.behind[i] = DistanceBehindPlanes(Vector3f(d.centreX[i], d.centreY[i], d.centreZ[i]),
                                               parameters.cullingPlanes, parameters.cullingPlaneCount);
    // Each light is written at both list cursors and kept at the one its distance advances.
    int32_t visible = 0, nearView = 0;
    for (int32_t i = first; i < end; ++i)
    {
        d.eyeMasks[i] = 0;
        const float distance = d.behind[i];
        const float radius = d.radii[i];
        const bool seen = distance < radius;
        const bool near = !seen && distance < 2.0f * radius;
        d.visible[first + visible] = i;
        d.nearView[first + nearView] = i;
        visible += seen ? 1 : 0;
        nearView += near ? 1 : 0;
    }
    for (int32_t k = 0; k < visible; ++k)
    {
        // The light's axes and its memo, fetched a few lights ahead.
        if (k + 4 < visible)
        {
            const int32_t ahead = d.visible[first + k + 4];
            __builtin_prefetch(d.lights[ahead]->localToWorld.GetPtr());
            if (d.memo != nullptr)
                __builtin_prefetch(d.memo + d.slots[ahead]);
        }
        const int32_t i = d.visible[first + k];
        ScreenRects(parameters, *d.lights[i], d.memo != nullptr ? d.memo + d.slots[i] : nullptr, d.memoView,
                    d.rects + 2 * i, d.eyeMasks[i]);
    }
    d.visibleCounts[block] = visible;
    d.nearCounts[block] = nearView;
}

void SetupLocalRecord(const CameraDepthRecord& depthRecord, const LightCullingParameters& parameters,
                      const Vector3f& sphereCenter, float sphereRadius, const Rectf* rects, bool stereo, bool visible,
                      ActiveLight& record, SharedLightData& light, float fade, CarriedReferences* carried, size_t index)
{
    FillCommon(record, light, carried, index);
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

// One cull's working memory, carved from a single temporary block: the gathered lights, their
// spheres, what the culling blocks write, the lists in emitting order and the carried references.
struct CullScratch
{
    explicit CullScratch(size_t lightCount, size_t previousCount)
    {
        // Whole groups of four, which the plane tests run together.
        const size_t n = (lightCount + 3) & ~size_t(3);
        const size_t bytes = sizeof(float) * 5 * n + sizeof(Rectf) * 2 * n + sizeof(SharedLightData*) * (2 * n) +
                             sizeof(SharedLightData*) * previousCount + sizeof(int32_t) * 9 * n +
                             sizeof(float) * 2 * n + sizeof(uint8_t) * n;
        block = static_cast<uint8_t*>(LabeledMalloc(bytes, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
        uint8_t* at = block;
        auto carve = [&](auto*& out, size_t count) {
            out = reinterpret_cast<std::remove_reference_t<decltype(out)>>(at);
            at += sizeof(*out) * count;
        };
        carve(centreX, n);
        carve(centreY, n);
        carve(centreZ, n);
        carve(radii, n);
        carve(behind, n);
        carve(rects, 2 * n);
        carve(local, n);
        carve(directional, n);
        carve(previous, previousCount);
        carve(visible, n);
        carve(nearView, n);
        carve(eyeMasks, n);
        carve(visibleSpot, n);
        carve(visiblePoint, n);
        carve(nearSpot, n);
        carve(nearPoint, n);
        carve(nearSpotFades, n);
        carve(nearPointFades, n);
        carve(slots, n);
        carve(spot, n);
    }
    ~CullScratch() { LabeledFree(block, kMemTempJobAlloc); }
    CullScratch(const CullScratch&) = delete;
    CullScratch& operator=(const CullScratch&) = delete;

    uint8_t* block;
    float* centreX;
    float* centreY;
    float* centreZ;
    float* radii;
    float* behind;
    Rectf* rects;
    SharedLightData** local;
    SharedLightData** directional;
    SharedLightData** previous;
    int32_t* visible;
    int32_t* nearView;
    int32_t* eyeMasks;
    int32_t* visibleSpot;
    int32_t* visiblePoint;
    int32_t* nearSpot;
    int32_t* nearPoint;
    float* nearSpotFades;
    float* nearPointFades;
    int32_t* slots; // each local light's place in the light manager's list
    uint8_t* spot;  // 1 for a spot light, 0 for a point light
};
} // namespace

namespace
{
// A record reads the light's matrix, settings, colour and cookie: the first three lines of it,
// fetched ahead of the record.
inline void FetchRecordInputs(const SharedLightData& light)
{
    const char* at = reinterpret_cast<const char*>(&light);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + 128);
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
    SetupLocalRecord(depthRecord, parameters, sphereCenter, sphereRadius, rects, stereo, visible, record, light, fade,
                     nullptr, 0);
}

CameraDepthRecord GetCameraDepthRecord(const LightCullingParameters& parameters)
{
    CameraDepthRecord depth;
    depth.forward = parameters.forward;
    depth.offset = -Dot(parameters.forward, parameters.position);
    depth.farClip = parameters.farClip;
    depth.shadows = parameters.shadowDistance > parameters.nearClip;
    return depth;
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

// One cull's light culling between its steps: the gathered lights and their working memory, the
// previous records' references, and the local lights' culling job with what its blocks write.
struct LightCullingState
{
    LightCullingState(const LightCullingParameters& p, size_t lightCount, size_t previousCount)
        : parameters(p), scratch(lightCount, previousCount)
    {
    }
    const LightCullingParameters& parameters;
    CullScratch scratch;
    CarriedReferences carried;
    int32_t directionalCount = 0;
    int32_t count = 0;
    LightCullJobData data = {};
    int32_t used = 0; // culling blocks
    JobFence fence;
};

LightCullingState* GatherLights(const LightCullingParameters& parameters, ActiveLights& active,
                                dynamic_array<ShadowedLight>& shadowed)
{
    LightManager* manager = GetLightManager();
    const int32_t lightCount = manager != nullptr ? manager->GetLightCount() : 0;
    if (lightCount == 0 && Callbacks().empty())
    {
        active.hasMainLight = false;
        active.directionalShadows = false;
        return nullptr;
    }
    LightCullingState* state = new (LabeledNew(sizeof(LightCullingState), kMemTempJobAlloc, 16, __FILE__, __LINE__))
        LightCullingState(parameters, size_t(lightCount), active.size());
    CullScratch& scratch = state->scratch;
    // The previous records' references wait in the scratch until the new list is built.
    CarriedReferences& carried = state->carried;
    carried.lights = scratch.previous;
    carried.count = active.size();
    for (size_t i = 0; i < carried.count; ++i)
    {
        carried.lights[i] = active.lights[i].light;
        active.lights[i].light = nullptr;
    }
    active.Clear();
    shadowed.clear();
    active.built = true;

    int32_t directionalCount = 0, count = 0;
    Light* const* listed = manager != nullptr ? manager->GetLights() : nullptr;
    // The lights lie wherever they were made: fetch each light's pointer eight lights ahead and its
    // record four ahead, so that the loop does not wait on memory light after light.
    constexpr int32_t kFetchAhead = 4;
    for (int32_t l = 0; l < lightCount; ++l)
    {
        if (l + 2 * kFetchAhead < lightCount)
            __builtin_prefetch(listed[l + 2 * kFetchAhead]->GetSharedLightDataAddress());
        if (l + kFetchAhead < lightCount)
        {
            // The position and the settings the gather reads share one line.
            __builtin_prefetch(listed[l + kFetchAhead]->GetSharedLightData()->localToWorld.GetPtr() + 12);
        }
        SharedLightData& data = *listed[l]->GetSharedLightData();
        if (!IsUsable(data, parameters.cullingMask))
            continue;
        if (data.m_Type == kLightDirectional)
            scratch.directional[directionalCount++] = &data;
        else if (data.m_Type == kLightSpot || data.m_Type == kLightPoint)
        {
            const Vector3f p = data.GetWorldPosition();
            const bool spot = data.m_Type == kLightSpot;
            const float radius = spot ? data.m_Range * data.invCosHalfSpotAngle : data.m_Range;
            scratch.local[count] = &data;
            scratch.slots[count] = l;
            scratch.centreX[count] = p.x;
            scratch.centreY[count] = p.y;
            scratch.centreZ[count] = p.z;
            scratch.radii[count] = radius;
            scratch.spot[count] = spot ? 1 : 0;
            ++count;
        }
        else
            LogMessage("Unsupported light type", 0, "", __LINE__, kLogModeError, data.ownerInstanceID);
    }

    for (int32_t i = count; i < ((count + 3) & ~3); ++i)
        scratch.centreX[i] = scratch.centreY[i] = scratch.centreZ[i] = scratch.radii[i] = 0.0f;
    state->directionalCount = directionalCount;
    state->count = count;
    active.lights.reserve(size_t(directionalCount + count));
    return state;
}

void ScheduleLightCullingJob(LightCullingState& state)
{
    const int32_t count = state.count;
    if (count == 0)
        return;
    CullScratch& scratch = state.scratch;
    LightCullJobData& data = state.data;
    data.parameters = &state.parameters;
    data.lights = scratch.local;
    data.slots = scratch.slots;
    data.memo = nullptr;
    data.memoView = 0;
    LightManager* manager = GetLightManager();
    if (manager != nullptr)
    {
        LightCullingMemory& memory = manager->GetCullingMemory();
        const size_t lightCount = size_t(manager->GetLightCount());
        const size_t kept = memory.rects.size();
        if (kept != lightCount)
        {
            memory.rects.resize_uninitialized(lightCount);
            for (size_t i = kept; i < lightCount; ++i)
                memory.rects[i].view = 0;
        }
        data.memo = memory.rects.data();
        data.memoView = MemoView(memory, state.parameters);
    }
    data.centreX = scratch.centreX;
    data.centreY = scratch.centreY;
    data.centreZ = scratch.centreZ;
    data.radii = scratch.radii;
    data.behind = scratch.behind;
    data.count = count;
    const int32_t blocks = std::clamp<int32_t>(ComputeJobCount(count, kMinLightsPerBlock), 1, kMaxLightCullBlocks);
    data.blockSize = ((count + blocks - 1) / blocks + 3) & ~3;
    state.used = (count + data.blockSize - 1) / data.blockSize;
    data.visible = scratch.visible;
    data.nearView = scratch.nearView;
    data.rects = scratch.rects;
    data.eyeMasks = scratch.eyeMasks;
    if (state.used == 1)
        LightCullJob(&data, 0); // one block: not worth a job's hand-over
    else
        ScheduleJobForEach(state.fence, &LightCullJob, &data, state.used, nullptr);
}

void AddDirectionalActiveLights(LightCullingState& state, ActiveLights& active, dynamic_array<ShadowedLight>& shadowed)
{
    AddDirectionalRecords(state.scratch.directional, state.directionalCount, active, state.carried);
    AssignShadowedLights(active, shadowed, 0, active.size());
}

void AddLocalActiveLights(LightCullingState* state, ActiveLights& active, dynamic_array<ShadowedLight>& shadowed,
                          bool wantShadowCasters)
{
    if (state == nullptr)
        return;
    WaitForJobFence(state->fence);
    const LightCullingParameters& parameters = state->parameters;
    CullScratch& scratch = state->scratch;
    CarriedReferences& carried = state->carried;
    const LightCullJobData& data = state->data;
    const int32_t used = state->used;

    // Sort what the culling blocks found into the emitting order: visible spot and point lights,
    // then the near-view ones (the lights no eye sees after them).
    int32_t visibleSpotCount = 0, visiblePointCount = 0, nearSpotCount = 0, nearPointCount = 0;
    if (state->count > 0)
    {
        // Each list is written at both cursors and kept at the one its light's type advances.
        for (int32_t b = 0; b < used; ++b)
        {
            const int32_t first = b * data.blockSize;
            for (int32_t k = 0; k < data.nearCounts[b]; ++k)
            {
                const int32_t i = scratch.nearView[first + k];
                // Worked out here for the few near-view lights rather than in the blocks for all.
                const float fade = 1.0f - (scratch.behind[i] - scratch.radii[i]) / scratch.radii[i];
                const int32_t spot = scratch.spot[i];
                scratch.nearSpot[nearSpotCount] = i;
                scratch.nearSpotFades[nearSpotCount] = fade;
                scratch.nearPoint[nearPointCount] = i;
                scratch.nearPointFades[nearPointCount] = fade;
                nearSpotCount += spot;
                nearPointCount += 1 - spot;
            }
        }
        for (int32_t b = 0; b < used; ++b)
        {
            const int32_t first = b * data.blockSize;
            for (int32_t k = 0; k < data.visibleCounts[b]; ++k)
            {
                const int32_t i = scratch.visible[first + k];
                const int32_t spot = scratch.spot[i];
                if (scratch.eyeMasks[i] != 0)
                {
                    scratch.visibleSpot[visibleSpotCount] = i;
                    scratch.visiblePoint[visiblePointCount] = i;
                    visibleSpotCount += spot;
                    visiblePointCount += 1 - spot;
                }
                else
                {
                    // Seen by no eye: kept as a near-view light with full fade.
                    scratch.nearSpot[nearSpotCount] = i;
                    scratch.nearSpotFades[nearSpotCount] = 1.0f;
                    scratch.nearPoint[nearPointCount] = i;
                    scratch.nearPointFades[nearPointCount] = 1.0f;
                    nearSpotCount += spot;
                    nearPointCount += 1 - spot;
                }
            }
        }
    }

    const CameraDepthRecord depth = GetCameraDepthRecord(parameters);
    const size_t firstLocal = active.size();
    const int32_t types[2] = {kLightSpot, kLightPoint};
    const int32_t* visibleLists[2] = {scratch.visibleSpot, scratch.visiblePoint};
    const int32_t visibleCounts[2] = {visibleSpotCount, visiblePointCount};
    const int32_t* nearLists[2] = {scratch.nearSpot, scratch.nearPoint};
    const float* nearFadeLists[2] = {scratch.nearSpotFades, scratch.nearPointFades};
    const int32_t nearCounts[2] = {nearSpotCount, nearPointCount};
    int64_t* visibleCounters[2] = {&active.visibleSpotCount, &active.visiblePointCount};
    int64_t* offScreenCounters[2] = {&active.offScreenSpotCount, &active.offScreenPointCount};
    for (int t = 0; t < 2; ++t)
    {
        int64_t counter = 0;
        for (int32_t k = 0; k < visibleCounts[t]; ++k)
        {
            if (k + 2 < visibleCounts[t])
                FetchRecordInputs(*scratch.local[visibleLists[t][k + 2]]);
            const int32_t i = visibleLists[t][k];
            const Vector3f centre(scratch.centreX[i], scratch.centreY[i], scratch.centreZ[i]);
            ActiveLight& record = active.Add();
            SetupLocalRecord(depth, parameters, centre, scratch.radii[i], scratch.rects + 2 * i, parameters.stereo,
                             true, record, *scratch.local[i], 1.0f, &carried, active.size() - 1);
            ++counter;
        }
        for (LightCullingCallback* callback : Callbacks())
            callback(depth, parameters, active, counter, types[t]);
        *visibleCounters[t] = counter;
    }
    for (int t = 0; t < 2; ++t)
    {
        for (int32_t k = 0; k < nearCounts[t]; ++k)
        {
            if (k + 2 < nearCounts[t])
                FetchRecordInputs(*scratch.local[nearLists[t][k + 2]]);
            const int32_t i = nearLists[t][k];
            const Vector3f centre(scratch.centreX[i], scratch.centreY[i], scratch.centreZ[i]);
            ActiveLight& record = active.Add();
            SetupLocalRecord(depth, parameters, centre, scratch.radii[i], nullptr, false, false, record,
                             *scratch.local[i], nearFadeLists[t][k], &carried, active.size() - 1);
        }
        *offScreenCounters[t] = nearCounts[t];
    }
    carried.ReleaseRest();

    // Cameras cast shadows only within a shadow distance: the build, the device and the quality
    // level decide whether any light gets a map.
    if (ShadowsEnabled(true) && wantShadowCasters)
        AssignShadowedLights(active, shadowed, firstLocal,
                             firstLocal + size_t(active.visibleSpotCount + active.visiblePointCount));
    state->~LightCullingState();
    LabeledDelete(state, kMemTempJobAlloc);
}

void CullLights(const LightCullingParameters& parameters, ActiveLights& active, dynamic_array<ShadowedLight>& shadowed,
                bool wantShadowCasters)
{
    LightCullingState* state = GatherLights(parameters, active, shadowed);
    if (state == nullptr)
        return;
    ScheduleLightCullingJob(*state);
    AddDirectionalActiveLights(*state, active, shadowed);
    AddLocalActiveLights(state, active, shadowed, wantShadowCasters);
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
