#include "Runtime/Camera/Shadows/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Geometry/Intersection.h"

int32_t NextPowerOfTwo(int32_t x)
{
    int32_t p = 1;
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}

int32_t ShadowResolutionShift(int32_t lightResolution, int32_t qualityResolution)
{
    const int32_t resolution = lightResolution == -1 ? qualityResolution : lightResolution;
    return 3 - std::clamp(resolution, 0, 3);
}

int32_t CalculateShadowMapSize(const ShadowMapSizeInput& in)
{
    if (in.lightType < 0 || in.lightType > 2)
        return 128;
    const float width = in.viewportWidth;
    const float height = in.viewportHeight;
    const int32_t shift = std::clamp(in.resolutionShift, 0, 3);
    int32_t candidate;
    if (in.customResolution > 0)
        candidate = NextPowerOfTwo(in.customResolution);
    else if (in.lightType == 1)
        candidate = NextPowerOfTwo(int32_t(std::trunc(std::max(width, height)) * 3.8f)) >> shift;
    else if (in.lightType == 0)
        candidate = NextPowerOfTwo(int32_t(2.0f * std::max(in.extentX * width, in.extentY * height))) >> shift;
    else
        candidate = NextPowerOfTwo(int32_t(std::max(in.extentX * width, in.extentY * height))) >> shift;
    const bool bigMemory = in.graphicsMemoryMB >= 480.0f;
    if (in.lightType == 1)
    {
        const int32_t limit = std::min(bigMemory ? (shift == 0 ? 4096 : 2048) : 1024, in.maxRenderTextureSize);
        return std::max(32, std::min(limit, candidate));
    }
    if (in.lightType == 0)
        return std::max(16, std::min(std::min(bigMemory ? 2048 : 1024, in.maxRenderTextureSize), candidate));
    return std::max(16, std::min(std::min(bigMemory ? 1024 : 512, in.maxCubemapSize), candidate));
}

int32_t ShadowCascadeCount(int32_t lightType, bool orthographic, bool tierUsesCascades, int32_t qualityCascades)
{
    if (lightType != 1 || orthographic || !tierUsesCascades)
        return 1;
    return qualityCascades == 4 ? 4 : (qualityCascades == 2 ? 2 : 1);
}

void ComputeShadowSplits(int32_t count, float nearPlane, float shadowDistance, float split2, const Vector3f& split4,
                         ShadowSplits& out)
{
    count = count == 4 ? 4 : (count == 2 ? 2 : 1);
    out.count = count;
    out.fractions[0] = 0.0f;
    out.fractions[count] = 1.0f;
    if (count == 4)
    {
        out.fractions[1] = split4.x;
        out.fractions[2] = split4.y;
        out.fractions[3] = split4.z;
    }
    else if (count == 2)
        out.fractions[1] = split2;
    out.distances[0] = nearPlane;
    out.distances[count] = shadowDistance;
    for (int32_t k = 1; k < count; ++k)
        out.distances[k] = nearPlane + (shadowDistance - nearPlane) * out.fractions[k];
    for (int32_t k = count + 1; k <= 4; ++k)
    {
        out.distances[k] = out.distances[k - 1] * 1.01f;
        out.fractions[k] = out.fractions[k - 1] * 1.01f;
    }
}

CascadeLayout ComputeCascadeLayout(int32_t cascadeCount, int32_t mapWidth, int32_t mapHeight)
{
    CascadeLayout layout;
    layout.columns = cascadeCount == 4 || cascadeCount == 2 ? 2 : 1;
    layout.rows = cascadeCount == 4 ? 2 : 1;
    layout.tileWidth = mapWidth / layout.columns;
    layout.tileHeight = mapHeight / layout.rows;
    return layout;
}

Matrix4x4f CascadeAtlasMatrix(const CascadeLayout& layout, int32_t column, int32_t row)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 1.0f / float(layout.columns);
    m.Get(1, 1) = 1.0f / float(layout.rows);
    m.Get(0, 3) = float(column) / float(layout.columns);
    m.Get(1, 3) = float(row) / float(layout.rows);
    return m;
}

Matrix4x4f ShadowTextureSpaceMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        m.Get(i, i) = 0.5f;
        m.Get(i, 3) = 0.5f;
    }
    return m;
}

void AdjustProjectionForDevice(bool reversedDepth, const Matrix4x4f& projection, Matrix4x4f& out)
{
    out = projection;
    if (reversedDepth)
        for (int column = 0; column < 4; ++column)
            out.Get(2, column) = -out.Get(2, column);
}

float ShadowSphereShare(bool orthographic, float fieldOfView)
{
    return orthographic ? 0.4f : 0.4f * std::clamp(1.0f - fieldOfView / 180.0f, 0.0f, 1.0f);
}

namespace
{
void MarkInvalid(ShadowCascade& out)
{
    out.valid = false;
    out.lightToWorld.SetIdentity();
    out.view.SetIdentity();
    out.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    out.worldToShadow.SetIdentity();
    out.sphereCenter = Vector3f(0, 0, 0);
    out.sphereRadius = 0.0f;
}

Vector3f Unproject(const Matrix4x4f& inverseProjection, float x, float y, float z)
{
    Vector3f p;
    inverseProjection.PerspectiveMultiplyPoint3(Vector3f(x, y, z), p);
    return p;
}

// View and world-to-shadow matrices from the cascade's light-to-world and projection.
void FinishCascade(const ShadowCameraData& camera, ShadowCascade& out)
{
    Matrix4x4f worldToLight;
    Matrix4x4f::InvertAffine(out.lightToWorld, worldToLight);
    Matrix4x4f flip;
    flip.SetIdentity();
    flip.Get(2, 2) = -1.0f;
    MultiplyMatrices4x4(flip, worldToLight, out.view);
    Matrix4x4f deviceProjection, viewProjection;
    AdjustProjectionForDevice(camera.reversedDepth, out.projection, deviceProjection);
    MultiplyMatrices4x4(deviceProjection, out.view, viewProjection);
    MultiplyMatrices4x4(ShadowTextureSpaceMatrix(), viewProjection, out.worldToShadow);
    out.valid = true;
}

// Close fit: the light-space box of the slice (camera-space corners `points`), cut across the
// light to the casters' box, whose shadows are all that can fall into it.
double DotDouble(const Vector3f& a, const Vector3f& b)
{
    return double(a.x) * double(b.x) + double(a.y) * double(b.y) + double(a.z) * double(b.z);
}

// centre - x * sx - y * sy - forward * pullBack, summed in double: far from the origin the float
// sum would move the snapped origin off its texel grid by more than the float result's own step.
Vector3f SnappedLightPosition(const Vector3f& center, const Vector3f& x, const Vector3f& y, const Vector3f& forward,
                              double sx, double sy, float pullBack)
{
    Vector3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = float(double(center[i]) - double(x[i]) * sx - double(y[i]) * sy - double(forward[i]) * pullBack);
    return out;
}

void ComputeCloseFitCascade(const ShadowCameraData& camera, const Matrix4x4f& axes, const Vector3f points[8],
                            int32_t tileWidth, int32_t tileHeight, int32_t cascadeCount, ShadowCascade& out)
{
    const Vector3f xAxis = axes.GetAxisX(), yAxis = axes.GetAxisY(), forward = axes.GetAxisZ();
    if (!camera.casterBounds.IsValid())
        return;
    MinMaxAABB slice, casters;
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f world = camera.cameraToWorld.MultiplyPoint3(points[i]);
        slice.Encapsulate(Vector3f(Dot(world, xAxis), Dot(world, yAxis), Dot(world, forward)));
    }
    const Vector3f& lo = camera.casterBounds.m_Min;
    const Vector3f& hi = camera.casterBounds.m_Max;
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        casters.Encapsulate(Vector3f(Dot(corner, xAxis), Dot(corner, yAxis), Dot(corner, forward)));
    }
    MinMaxAABB box = slice;
    box.m_Min.x = std::max(slice.m_Min.x, casters.m_Min.x);
    box.m_Min.y = std::max(slice.m_Min.y, casters.m_Min.y);
    box.m_Max.x = std::min(slice.m_Max.x, casters.m_Max.x);
    box.m_Max.y = std::min(slice.m_Max.y, casters.m_Max.y);
    if (!box.IsValid())
    {
        MarkInvalid(out);
        return;
    }
    // Receivers find close-fit cascades by their split distances, not by spheres.
    out.sphereCenter = Vector3f(0, 0, 0);
    out.sphereRadius = 1e9f;
    const Vector3f size = box.GetSize();
    float ex = std::max(size.x, 1e-4f), ey = std::max(size.y, 1e-4f);
    const float ez = std::max(size.z, 1e-4f);
    if (cascadeCount > 1)
    {
        ex += ex / float(tileWidth) * 10.0f;
        ey += ey / float(tileHeight) * 10.0f;
    }
    out.texelSizeX = ex / float(tileWidth);
    out.texelSizeY = ey / float(tileHeight);
    const Vector3f c = box.GetCenter();
    const Vector3f worldCenter = xAxis * c.x + yAxis * c.y + forward * c.z;
    // The box is in light space already: its centre's coordinates are the ones to snap.
    const double sx = std::fmod(double(c.x), double(out.texelSizeX));
    const double sy = std::fmod(double(c.y), double(out.texelSizeY));
    const float h = ez * 0.5f;
    out.nearPlane = 0.1f * h - 10.0f * std::max(camera.nearPlaneOffset, 0.0f);
    out.farPlane = 2.3f * h;
    const Vector3f position = worldCenter - xAxis * float(sx) - yAxis * float(sy) - forward * (h * 1.2f);
    out.lightToWorld = axes;
    out.lightToWorld.SetPosition(position);
    out.projection.SetOrtho(-ex * 0.5f, ex * 0.5f, -ey * 0.5f, ey * 0.5f, out.nearPlane, out.farPlane);
    out.valid = true;
}
} // namespace

void ComputeDirectionalCascade(const ShadowCameraData& camera, const Matrix4x4f& lightToWorldAxes,
                               const ShadowSplits& splits, int32_t index, int32_t tileWidth, int32_t tileHeight,
                               int32_t cascadeCount, ShadowCascade& out)
{
    MarkInvalid(out);
    Matrix4x4f inverseProjection;
    if (tileWidth <= 0 || tileHeight <= 0 || !Matrix4x4f::Invert_Full(camera.projection, inverseProjection))
        return;
    const float nearPlane = camera.projectionNear;
    const float farPlane = camera.projectionFar;
    if (!(farPlane > nearPlane))
        return;

    // Stable fit: the sphere around the view slice reaches beyond the slice's far end; scale the
    // distance so that the last sphere still ends at the shadow distance.
    float k = 1.0f;
    if (camera.projectionMode == 1)
    {
        const float* m = inverseProjection.m_Data;
        const float cx = m[0] + m[4] + m[8] + m[12];
        const float cy = m[1] + m[5] + m[9] + m[13];
        const float cz = m[2] + m[6] + m[10] + m[14];
        const float cw = m[3] + m[7] + m[11] + m[15];
        if (std::fabs(cw) > 1e-7f)
        {
            const Vector3f c(cx / cw, cy / cw, cz / cw);
            const float S = SqrMagnitude(c) / (farPlane * farPlane);
            const float t = ShadowSphereShare(camera.orthographic, camera.fieldOfView);
            const float root = t * t + S * (1.0f - t) * (1.0f - t) - S * t * t;
            if (S > 0.0f && root >= 0.0f)
                k = (t + std::sqrt(root)) / S;
        }
    }
    const float g = (camera.shadowDistance * k - nearPlane) / (farPlane - nearPlane);
    if (!(g > 1e-5f))
        return;

    const float f0 = g * splits.fractions[index];
    const float f1 = g * splits.fractions[index + 1];
    out.splitNear = nearPlane + (farPlane - nearPlane) * f0;
    out.splitFar = nearPlane + (farPlane - nearPlane) * f1;

    // Slice corners in camera space.
    Vector3f points[8];
    const float xs[4] = {-1, 1, -1, 1};
    const float ys[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f n = Unproject(inverseProjection, xs[i], ys[i], -1.0f);
        const Vector3f f = Unproject(inverseProjection, xs[i], ys[i], 1.0f);
        points[i] = n + (f - n) * f0;
        points[i + 4] = n + (f - n) * f1;
    }
    const Vector3f xAxis = lightToWorldAxes.GetAxisX();
    const Vector3f yAxis = lightToWorldAxes.GetAxisY();
    const Vector3f forward = lightToWorldAxes.GetAxisZ();
    if (camera.projectionMode == 0)
    {
        ComputeCloseFitCascade(camera, lightToWorldAxes, points, tileWidth, tileHeight, cascadeCount, out);
        if (out.valid)
            FinishCascade(camera, out);
        return;
    }
    // Bounding sphere: centre on the line between the two end quads' centres, where the
    // farthest corners of both ends are equally far.
    Vector3f nearCenter(0, 0, 0), farCenter(0, 0, 0);
    for (int i = 0; i < 4; ++i)
    {
        nearCenter += points[i] * 0.25f;
        farCenter += points[i + 4] * 0.25f;
    }
    float rn = 0.0f, rf = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        rn = std::max(rn, Magnitude(points[i] - nearCenter));
        rf = std::max(rf, Magnitude(points[i + 4] - farCenter));
    }
    const Vector3f axis = farCenter - nearCenter;
    const float length = Magnitude(axis);
    Vector3f center = nearCenter;
    if (length > 1e-6f)
    {
        const float s = std::clamp((length * length + rf * rf - rn * rn) / (2.0f * length), 0.0f, length);
        center = nearCenter + axis * (s / length);
    }
    float radius = 0.0f;
    for (const Vector3f& p : points)
        radius = std::max(radius, Magnitude(p - center));
    if (!(radius > 0.0f))
        return;
    out.splitFar = std::min(camera.shadowDistance, radius + std::fabs(center.z));

    const Vector3f worldCenter = camera.cameraToWorld.MultiplyPoint3(center);
    out.sphereCenter = worldCenter;
    out.sphereRadius = radius;

    float ex = 2.0f * radius, ey = 2.0f * radius;
    const float ez = 2.0f * radius;
    if (cascadeCount > 1)
    {
        // Ten texels of border keep filtering inside the tile.
        ex += ex / float(tileWidth) * 10.0f;
        ey += ey / float(tileHeight) * 10.0f;
    }
    out.texelSizeX = ex / float(tileWidth);
    out.texelSizeY = ey / float(tileHeight);
    // Whole-texel snapping in double precision: the cascade moves in steps of one texel only, so
    // the shadow edges do not crawl as the camera moves.
    const double sx = std::fmod(DotDouble(worldCenter, xAxis), double(out.texelSizeX));
    const double sy = std::fmod(DotDouble(worldCenter, yAxis), double(out.texelSizeY));
    const float h = ez * 0.5f;
    out.nearPlane = 0.1f * h - 10.0f * std::max(camera.nearPlaneOffset, 0.0f);
    out.farPlane = 2.3f * h;
    const Vector3f position = SnappedLightPosition(worldCenter, xAxis, yAxis, forward, sx, sy, h * 1.2f);
    out.lightToWorld = lightToWorldAxes;
    out.lightToWorld.SetPosition(position);
    out.projection.SetOrtho(-ex * 0.5f, ex * 0.5f, -ey * 0.5f, ey * 0.5f, out.nearPlane, out.farPlane);
    FinishCascade(camera, out);
}

float ShadowProjectionNear(float lightNearPlane, float range)
{
    return std::max(lightNearPlane, std::min(0.1f, range * 0.01f));
}

void PointLightFaceMatrices(int32_t face, const Vector3f& position, float range, float lightNearPlane, Matrix4x4f& view,
                            Matrix4x4f& projection)
{
    static const float kBases[6][9] = {
        {0, 0, -1, 0, -1, 0, -1, 0, 0}, {0, 0, 1, 0, -1, 0, 1, 0, 0},  {1, 0, 0, 0, 0, 1, 0, -1, 0},
        {1, 0, 0, 0, 0, -1, 0, 1, 0},   {1, 0, 0, 0, -1, 0, 0, 0, -1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1},
    };
    const float* b = kBases[std::clamp(face, 0, 5)];
    view.SetIdentity();
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            view.Get(row, column) = b[row * 3 + column];
        view.Get(row, 3) = -(b[row * 3] * position.x + b[row * 3 + 1] * position.y + b[row * 3 + 2] * position.z);
    }
    projection.SetPerspective(90.0f, 1.0f, ShadowProjectionNear(lightNearPlane, range), range * 1.01f);
}

void SpotLightMatrices(const Matrix4x4f& worldToLocal, float cotanHalfAngle, float range, float lightNearPlane,
                       Matrix4x4f& view, Matrix4x4f& projection)
{
    Matrix4x4f flip;
    flip.SetIdentity();
    flip.Get(2, 2) = -1.0f;
    MultiplyMatrices4x4(flip, worldToLocal, view);
    projection.SetPerspectiveCotan(cotanHalfAngle, ShadowProjectionNear(lightNearPlane, range), range);
}

// ---- per-cascade casters -------------------------------------------------------------------------

void CalculateCascadeCasterMasks(const AABB* casters, int32_t casterCount, const ShadowCascade* cascades,
                                 int32_t cascadeCount, const Matrix4x4f& lightToWorldAxes,
                                 const ShadowCameraData& camera, const Plane frustumPlanes[6],
                                 const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition, uint32_t* masks)
{
    const uint32_t all = (1u << std::clamp(cascadeCount, 0, 4)) - 1u;
    for (int32_t n = 0; n < casterCount; ++n)
        masks[n] = all;
    if (cascadeCount <= 1)
        return;
    const Vector3f xAxis = lightToWorldAxes.GetAxisX();
    const Vector3f yAxis = lightToWorldAxes.GetAxisY();
    const Vector3f forward = lightToWorldAxes.GetAxisZ();
    const float nearPlane = std::max(camera.projectionNear, 1e-6f);
    const float shadowDistance = std::max(camera.shadowDistance, nearPlane * 1.001f);
    for (int32_t c = 0; c < cascadeCount && c < 4; ++c)
    {
        const ShadowCascade& cascade = cascades[c];
        if (!cascade.valid)
            continue;
        // What can shadow this cascade's slice: the camera's frustum with its near and far planes
        // at the split distances (planes: left, right, bottom, top, near, far; inward).
        Plane planes[6];
        for (int i = 0; i < 6; ++i)
            planes[i] = frustumPlanes[i];
        planes[4].distance -= cascade.splitNear - nearPlane;
        planes[5].distance += cascade.splitFar - shadowDistance;
        uint32_t skip = 0xFu;
        if (c == 0)
            skip |= 1u << 4;
        if (c == cascadeCount - 1)
            skip |= 1u << 5;
        ShadowCullPlanes cull;
        CalculateShadowCullPlanes(camera.orthographic, planes, clipToWorld, cameraPosition, 1, forward, skip,
                                  cascade.splitNear / nearPlane, cascade.splitFar / shadowDistance, cull);
        const uint32_t bit = 1u << c;
        for (int32_t n = 0; n < casterCount; ++n)
        {
            const AABB& box = casters[n];
            if (camera.projectionMode == 1)
            {
                const Vector3f d = box.m_Center - cascade.sphereCenter;
                const float across = Magnitude(Vector3f(Dot(d, xAxis), Dot(d, yAxis), 0.0f));
                if (across > cascade.sphereRadius + Magnitude(box.m_Extent))
                {
                    masks[n] &= ~bit;
                    continue;
                }
            }
            if (!IntersectAABBPlaneBounds(box, cull.planes, cull.count))
                masks[n] &= ~bit;
        }
    }
}

// ---- caster culling ----------------------------------------------------------------------------

namespace
{
const Vector3f kNdcNormals[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0),  Vector3f(0, -1, 0),
                                 Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
const int kRing[4] = {0, 2, 1, 3}; // left, bottom, right, top

struct CullPlaneBuilder
{
    bool orthographic;
    const Plane* planes;
    const Matrix4x4f* clipToWorld;
    Vector3f cameraPosition;
    int32_t lightType;
    Vector3f lightVector;
    float nearFraction;
    float farFraction;
    ShadowCullPlanes* out;

    Vector3f EndPoint(const Vector3f& ndc) const
    {
        const float* m = clipToWorld->m_Data;
        const float x = m[0] * ndc.x + m[4] * ndc.y + m[8] * ndc.z + m[12];
        const float y = m[1] * ndc.x + m[5] * ndc.y + m[9] * ndc.z + m[13];
        const float z = m[2] * ndc.x + m[6] * ndc.y + m[10] * ndc.z + m[14];
        const float w = m[3] * ndc.x + m[7] * ndc.y + m[11] * ndc.z + m[15];
        Vector3f p = std::fabs(w) > 1e-7f ? Vector3f(x / w, y / w, z / w) : Vector3f(0, 0, 0);
        if (!orthographic)
            p = cameraPosition + (p - cameraPosition) * (ndc.z < 0.0f ? nearFraction : farFraction);
        return p;
    }

    void AddSilhouette(int a, int b, int c)
    {
        if (out->count >= ShadowCullPlanes::kMaxPlanes)
            return;
        const Vector3f base = kNdcNormals[a] + kNdcNormals[b];
        const Vector3f p0 = EndPoint(base - kNdcNormals[c]);
        const Vector3f p1 = EndPoint(base + kNdcNormals[c]);
        Vector3f edge = p1 - p0;
        Vector3f normal;
        if (lightType == 1)
        {
            const float length = Magnitude(edge);
            edge = length <= 1e-5f ? Vector3f(0, 0, 0) : edge / length;
            normal = Cross(edge, lightVector);
            const float n = Magnitude(normal);
            if (n < 0.001f)
                return;
            normal /= n;
        }
        else
        {
            normal = Cross(lightVector - p0, edge);
            const float n = Magnitude(normal);
            if (!(n > 0.0f))
                return;
            normal /= n;
        }
        if (Dot(normal, planes[a].normal + planes[b].normal) < 0.0f)
            normal = -normal;
        out->planes[out->count++] = Plane(normal, -Dot(normal, p0));
    }
};
} // namespace

void CalculateShadowCullPlanes(bool orthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
                               const Vector3f& cameraPosition, int32_t lightType, const Vector3f& lightVector,
                               uint32_t skip, float nearFraction, float farFraction, ShadowCullPlanes& out)
{
    out.count = 0;
    Plane planes[6];
    bool facing[6], usable[6];
    for (int i = 0; i < 6; ++i)
    {
        planes[i] = frustumPlanes[i];
        usable[i] = true;
        if (lightType == 1)
            facing[i] = Dot(planes[i].normal, lightVector) < 0.0f;
        else
        {
            const float s = planes[i].distance + Dot(planes[i].normal, lightVector);
            if (s <= -0.01f)
                facing[i] = false;
            else
            {
                facing[i] = true;
                usable[i] = s >= 0.01f;
                if (s < 0.0f)
                    planes[i].distance -= s;
            }
        }
        if (facing[i] && (skip & (1u << i)) == 0 && out.count < ShadowCullPlanes::kMaxPlanes)
            out.planes[out.count++] = planes[i];
    }
    CullPlaneBuilder builder{orthographic, planes,      &clipToWorld, cameraPosition, lightType, lightVector,
                             nearFraction, farFraction, &out};
    for (int k = 0; k < 4; ++k)
    {
        const int a = kRing[k], b = kRing[(k + 1) & 3];
        if ((skip & (1u << a)) == 0 && facing[a] != facing[b] && usable[a] && usable[b])
            builder.AddSilhouette(a, b, 5);
    }
    for (int p = 4; p < 6; ++p)
    {
        if (skip & (1u << p))
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const int b = kRing[k];
            if (facing[p] != facing[b] && usable[p] && usable[b])
                builder.AddSilhouette(p, b, kRing[(k + 1) & 3]);
        }
    }
}

Matrix4x4f ShadowCullingMatrix(const Matrix4x4f& worldToClip, const Matrix4x4f& worldToCamera,
                               const Vector3f& cameraPosition, float nearPlane, float farPlane, float fieldOfView,
                               float aspect, bool orthographic, float orthographicSize)
{
    Matrix4x4f regular;
    if (orthographic)
        regular.SetOrtho(-orthographicSize * aspect, orthographicSize * aspect, -orthographicSize, orthographicSize,
                         nearPlane, farPlane);
    else
        regular.SetPerspective(fieldOfView, aspect, nearPlane, farPlane);
    Matrix4x4f rebuilt;
    MultiplyMatrices4x4(regular, worldToCamera, rebuilt);
    if (orthographic)
        return rebuilt;
    Matrix4x4f clipToWorld;
    if (!Matrix4x4f::Invert_Full(worldToClip, clipToWorld) || !(nearPlane > 0.0f))
        return rebuilt;
    const float xs[4] = {-1, 1, -1, 1};
    const float ys[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        Vector3f n, f;
        clipToWorld.PerspectiveMultiplyPoint3(Vector3f(xs[i], ys[i], -1.0f), n);
        clipToWorld.PerspectiveMultiplyPoint3(Vector3f(xs[i], ys[i], 1.0f), f);
        const Vector3f expected = cameraPosition + (n - cameraPosition) * (farPlane / nearPlane);
        if (SqrMagnitude(f - expected) > 0.01f * SqrMagnitude(f - n))
            return rebuilt;
    }
    return worldToClip;
}

Vector4f CalculateShadowFadeParams(float cameraFar, float strength, float shadowDistance, float fadeDistance)
{
    Vector4f v;
    v.x = 1.0f - strength;
    if (fadeDistance > 0.0f)
    {
        v.y = cameraFar / shadowDistance;
        const float start = fadeDistance - 0.2f * shadowDistance;
        v.z = 1.0f / (fadeDistance - start);
        v.w = -start * v.z;
    }
    else
    {
        v.y = std::numeric_limits<float>::infinity();
        v.z = 0.0f;
        v.w = 1.0f;
    }
    return v;
}

int32_t PointLightShadowMapFormat(bool renderToCubemap, bool es2Level, const bool* supported)
{
    if (!renderToCubemap || es2Level || supported == nullptr)
        return -1;
    for (int32_t format : {14, 12, 15})
        if (supported[format])
            return format;
    return -1;
}

int32_t ShadowMapChunkCount(int32_t lightType, int32_t workers, int32_t casters)
{
    if (lightType == 2)
    {
        if (workers >= 6 && casters > 768)
            return 6;
        if (workers >= 3 && casters > 384)
            return 3;
        if (workers >= 2 && casters > 256)
            return 2;
        return 1;
    }
    return std::max(1, std::min(std::max(workers, 1), casters / 128 + 1));
}

void ComputeShadowMapChunks(int32_t lightType, int32_t workers, uint32_t casters, ShadowMapChunk* out,
                            int32_t& outCount)
{
    outCount = 0;
    if (casters == 0)
        return;
    const int32_t count =
        std::min<int32_t>(kMaxShadowMapChunks, ShadowMapChunkCount(lightType, workers, int32_t(casters)));
    if (lightType == 2)
    {
        const int32_t faces = 6 / count;
        for (int32_t c = 0; c < count; ++c)
            out[outCount++] = {c * faces, c == count - 1 ? 6 : (c + 1) * faces, 0, casters};
        return;
    }
    const uint32_t each = casters / uint32_t(count);
    for (int32_t c = 0; c < count; ++c)
    {
        const uint32_t first = uint32_t(c) * each;
        out[outCount++] = {0, 6, first, c == count - 1 ? casters : first + each};
    }
}
