// Shadow-map sizes, cascade splits and atlas, light-space matrices, caster-culling planes and the
// clamps of stored light shadow settings.
#include <cmath>
#include <algorithm>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"

namespace
{
struct SizeCase
{
    const char* name;
    int32_t lightType;
    float width, height, extentX, extentY;
    int32_t shift, custom;
    float memory;
    int32_t maxRT, maxCube;
    int32_t expected;
};

TEST(ShadowMapSize, FollowsTheLightTypeResolutionAndDeviceLimits)
{
    const SizeCase cases[] = {
        {"custom 3000, very high", 1, 1024, 768, 0, 0, 0, 3000, 512, 4096, 4096, 4096},
        {"custom 3000, high", 1, 1024, 768, 0, 0, 1, 3000, 512, 4096, 4096, 2048},
        {"custom 3000, low", 1, 1024, 768, 0, 0, 3, 3000, 512, 4096, 4096, 2048},
        {"custom 3000, small memory", 1, 1024, 768, 0, 0, 0, 3000, 256, 4096, 4096, 1024},
        {"directional 1024x768 high", 1, 1024, 768, 0, 0, 1, -1, 512, 4096, 4096, 2048},
        {"directional 1024x768 very high", 1, 1024, 768, 0, 0, 0, -1, 512, 4096, 4096, 4096},
        {"directional capped by the device", 1, 1024, 768, 0, 0, 0, -1, 512, 2048, 4096, 2048},
        {"directional never below 32", 1, 4, 4, 0, 0, 3, -1, 512, 4096, 4096, 32},
        {"spot 10% of 1024", 0, 1024, 768, 0.1f, 0.05f, 0, -1, 512, 4096, 4096, 256},
        {"spot limit 2048", 0, 1024, 768, 1, 1, 0, -1, 512, 4096, 4096, 2048},
        {"spot limit 1024 on small memory", 0, 1024, 768, 1, 1, 0, -1, 100, 4096, 4096, 1024},
        {"point of 8 pixels", 2, 1024, 768, 8.0f / 1024, 0, 0, -1, 512, 4096, 4096, 16},
        {"point limit by cube size", 2, 1024, 768, 1, 1, 0, -1, 512, 4096, 256, 256},
        {"point limit 512 on small memory", 2, 1024, 768, 1, 1, 0, -1, 100, 4096, 4096, 512},
        {"area lights", 3, 1024, 768, 1, 1, 0, 3000, 512, 4096, 4096, 128},
        {"negative custom: the resolution applies", 1, 1024, 768, 0, 0, 1, -300, 512, 4096, 4096, 2048},
    };
    for (const SizeCase& c : cases)
    {
        ShadowMapSizeInput in;
        in.lightType = c.lightType;
        in.viewportWidth = c.width;
        in.viewportHeight = c.height;
        in.extentX = c.extentX;
        in.extentY = c.extentY;
        in.resolutionShift = c.shift;
        in.customResolution = c.custom;
        in.graphicsMemoryMB = c.memory;
        in.maxRenderTextureSize = c.maxRT;
        in.maxCubemapSize = c.maxCube;
        EXPECT_EQ(c.expected, CalculateShadowMapSize(in)) << c.name;
    }
    EXPECT_EQ(4096, NextPowerOfTwo(3891));
    EXPECT_EQ(1, ShadowResolutionShift(-1, 2));
    EXPECT_EQ(0, ShadowResolutionShift(3, 0));
    EXPECT_EQ(3, ShadowResolutionShift(-1, -7)); // a damaged quality value stays a valid shift
}

TEST(ShadowCascades, SplitDistancesAndCounts)
{
    ShadowSplits s;
    ComputeShadowSplits(4, 0.3f, 150.0f, 0.33f, Vector3f(0.067f, 0.2f, 0.467f), s);
    const float expected[5] = {0.3f, 10.33f, 30.24f, 70.21f, 150.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(expected[i], s.distances[i], 0.01f) << i;

    ComputeShadowSplits(2, 0.3f, 100.0f, 0.25f, Vector3f(0, 0, 0), s);
    EXPECT_EQ(2, s.count);
    EXPECT_FLOAT_EQ(100.0f, s.distances[2]);
    // Slots above the count keep rising so the arrays stay strictly increasing.
    EXPECT_FLOAT_EQ(101.0f, s.distances[3]);
    EXPECT_FLOAT_EQ(1.0201f, s.fractions[4]);

    EXPECT_EQ(4, ShadowCascadeCount(1, false, true, 4));
    EXPECT_EQ(1, ShadowCascadeCount(1, true, true, 4)); // orthographic camera
    EXPECT_EQ(1, ShadowCascadeCount(1, false, false, 4));
    EXPECT_EQ(1, ShadowCascadeCount(0, false, true, 4));
}

TEST(ShadowCascades, AtlasPlacesTilesSideBySide)
{
    const CascadeLayout four = ComputeCascadeLayout(4, 2048, 2048);
    EXPECT_EQ(1024, four.tileWidth);
    EXPECT_EQ(1024, four.tileHeight);
    Vector3f p = CascadeAtlasMatrix(four, 1, 1).MultiplyPoint3(Vector3f(0, 0, 0.5f));
    EXPECT_FLOAT_EQ(0.5f, p.x);
    EXPECT_FLOAT_EQ(0.5f, p.y);
    EXPECT_FLOAT_EQ(0.5f, p.z);
    p = CascadeAtlasMatrix(four, 1, 1).MultiplyPoint3(Vector3f(1, 1, 0));
    EXPECT_FLOAT_EQ(1.0f, p.x);
    const CascadeLayout two = ComputeCascadeLayout(2, 2048, 1024);
    EXPECT_EQ(2, two.columns);
    EXPECT_EQ(1, two.rows);
    EXPECT_EQ(1024, two.tileWidth);
    EXPECT_EQ(1024, two.tileHeight);
}

ShadowCameraData MakeCamera(const Vector3f& position, float shadowDistance)
{
    ShadowCameraData c;
    c.cameraToWorld.SetIdentity();
    c.cameraToWorld.SetPosition(position);
    c.projection.SetPerspective(60.0f, 4.0f / 3.0f, 0.3f, 1000.0f);
    c.projectionNear = 0.3f;
    c.projectionFar = 1000.0f;
    c.fieldOfView = 60.0f;
    c.shadowDistance = shadowDistance;
    return c;
}

Matrix4x4f LightAxes()
{
    // Looking down and a little along -z.
    Matrix4x4f m;
    m.SetIdentity();
    const Vector3f forward = Normalize(Vector3f(0.3f, -1.0f, -0.4f));
    const Vector3f x = Normalize(Cross(Vector3f(0, 1, 0), forward));
    const Vector3f y = Cross(forward, x);
    for (int i = 0; i < 3; ++i)
    {
        m.Get(i, 0) = x[i];
        m.Get(i, 1) = y[i];
        m.Get(i, 2) = forward[i];
    }
    return m;
}

TEST(ShadowCascades, DirectionalCascadeCoversItsSliceAndSnapsToTexels)
{
    ShadowSplits splits;
    ComputeShadowSplits(2, 0.3f, 50.0f, 0.33f, Vector3f(0, 0, 0), splits);
    const Matrix4x4f axes = LightAxes();
    ShadowCascade a, b;
    ComputeDirectionalCascade(MakeCamera(Vector3f(0, 1, 0), 50.0f), axes, splits, 0, 1024, 1024, 2, a);
    ASSERT_TRUE(a.valid);
    // Every point of the slice lands inside the tile and the depth range.
    for (float z : {-0.3f, -5.0f, -a.splitFar * 0.99f})
    {
        Vector3f p = a.worldToShadow.MultiplyPoint3(Vector3f(0, 1, z));
        EXPECT_GT(p.x, 0.0f);
        EXPECT_LT(p.x, 1.0f);
        EXPECT_GT(p.y, 0.0f);
        EXPECT_LT(p.y, 1.0f);
        EXPECT_GT(p.z, 0.0f);
        EXPECT_LT(p.z, 1.0f);
    }
    // After a small move the light's origin still sits on whole texels of its x and y axes.
    ComputeDirectionalCascade(MakeCamera(Vector3f(0.0123f, 1, 0.0371f), 50.0f), axes, splits, 0, 1024, 1024, 2, b);
    ASSERT_TRUE(b.valid);
    for (const ShadowCascade* c : {&a, &b})
    {
        const Vector3f position = c->lightToWorld.GetPosition();
        const double tx = double(Dot(position, axes.GetAxisX())) / c->texelSizeX;
        const double ty = double(Dot(position, axes.GetAxisY())) / c->texelSizeY;
        EXPECT_NEAR(0.0, tx - std::round(tx), 0.02);
        EXPECT_NEAR(0.0, ty - std::round(ty), 0.02);
    }
    // Far from the origin the snapped origin still sits on the texel grid to within what its float
    // coordinates can hold (summed in float it strays by several times that).
    double worst = 0.0;
    for (int step = 0; step < 40; ++step)
    {
        const Vector3f far(3000.0f + 0.37f * float(step), 12.0f, -3500.0f - 0.61f * float(step));
        ShadowCascade c;
        ComputeDirectionalCascade(MakeCamera(far, 50.0f), axes, splits, 0, 1024, 1024, 2, c);
        ASSERT_TRUE(c.valid);
        const Vector3f position = c.lightToWorld.GetPosition();
        for (const auto& [axis, texel] : {std::pair{axes.GetAxisX(), c.texelSizeX}, {axes.GetAxisY(), c.texelSizeY}})
        {
            const double t = (double(position.x) * axis.x + double(position.y) * axis.y + double(position.z) * axis.z) /
                             double(texel);
            worst = std::max(worst, std::fabs(t - std::round(t)));
        }
    }
    EXPECT_LT(worst, 0.012) << "texels off the grid";
    // Shadow distance below the near plane: nothing valid.
    ShadowCascade none;
    ComputeDirectionalCascade(MakeCamera(Vector3f(0, 0, 0), 0.1f), axes, splits, 0, 1024, 1024, 2, none);
    EXPECT_FALSE(none.valid);
}

TEST(ShadowCascades, CloseFitCutsTheSliceToTheCastersAcrossTheLight)
{
    ShadowSplits splits;
    ComputeShadowSplits(2, 0.3f, 50.0f, 0.33f, Vector3f(0, 0, 0), splits);
    const Matrix4x4f axes = LightAxes();
    ShadowCameraData camera = MakeCamera(Vector3f(0, 1, 0), 50.0f);
    ShadowCascade stable;
    ComputeDirectionalCascade(camera, axes, splits, 0, 1024, 1024, 2, stable);
    ASSERT_TRUE(stable.valid);

    camera.projectionMode = 0;
    camera.casterBounds = MinMaxAABB(Vector3f(-0.5f, 0.5f, -3.5f), Vector3f(0.5f, 1.5f, -2.5f));
    ShadowCascade close;
    ComputeDirectionalCascade(camera, axes, splits, 0, 1024, 1024, 2, close);
    ASSERT_TRUE(close.valid);
    // Receivers pick close-fit cascades by distance: the sphere holds everything.
    EXPECT_EQ(Vector3f(0, 0, 0), close.sphereCenter);
    EXPECT_FLOAT_EQ(1e9f, close.sphereRadius);
    // The map spans about the casters across the light, far less than the whole slice ...
    EXPECT_LT(close.texelSizeX * 4.0f, stable.texelSizeX);
    // ... and holds every corner of the casters' box.
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f& lo = camera.casterBounds.m_Min;
        const Vector3f& hi = camera.casterBounds.m_Max;
        const Vector3f p = close.worldToShadow.MultiplyPoint3(
            Vector3f((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z));
        EXPECT_TRUE(p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f && p.z > 0.0f && p.z < 1.0f) << corner;
    }
    const Vector3f position = close.lightToWorld.GetPosition();
    const double tx = double(Dot(position, axes.GetAxisX())) / close.texelSizeX;
    EXPECT_NEAR(0.0, tx - std::round(tx), 0.02);

    // Casters far off to the side of the slice, or none at all: nothing to draw into it.
    camera.casterBounds = MinMaxAABB(Vector3f(499.5f, 0.5f, -3.5f), Vector3f(500.5f, 1.5f, -2.5f));
    ComputeDirectionalCascade(camera, axes, splits, 0, 1024, 1024, 2, close);
    EXPECT_FALSE(close.valid);
    camera.casterBounds = MinMaxAABB();
    ComputeDirectionalCascade(camera, axes, splits, 0, 1024, 1024, 2, close);
    EXPECT_FALSE(close.valid);
}

TEST(ShadowCascades, CasterMasksKeepEachCasterInTheCascadesItCanShadow)
{
    // Camera at the origin looking down -z, the sun straight down, two cascades split near 6.8.
    Matrix4x4f projection, clipToWorld;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 20.0f);
    Matrix4x4f::Invert_Full(projection, clipToWorld);
    Plane planes[6];
    ExtractProjectionPlanes(projection, planes);
    Matrix4x4f sun;
    sun.SetIdentity();
    const Vector3f x(1, 0, 0), down(0, -1, 0), y = Cross(down, x);
    for (int i = 0; i < 3; ++i)
    {
        sun.Get(i, 0) = x[i];
        sun.Get(i, 1) = y[i];
        sun.Get(i, 2) = down[i];
    }
    for (int32_t mode : {1, 0})
    {
        ShadowCameraData camera = MakeCamera(Vector3f(0, 0, 0), 20.0f);
        camera.projection = projection;
        camera.projectionFar = 20.0f;
        camera.projectionMode = mode;
        camera.casterBounds = MinMaxAABB(Vector3f(-1, -2, -15), Vector3f(1, 0, -1));
        ShadowSplits splits;
        ComputeShadowSplits(2, 0.3f, 20.0f, 0.33f, Vector3f(0, 0, 0), splits);
        ShadowCascade cascades[2];
        for (int i = 0; i < 2; ++i)
        {
            ComputeDirectionalCascade(camera, sun, splits, i, 1024, 1024, 2, cascades[i]);
            ASSERT_TRUE(cascades[i].valid) << mode << " " << i;
        }
        const AABB casters[3] = {AABB(Vector3f(0, -1, -2), Vector3f(0.5f, 0.5f, 0.5f)),     // near: cascade 0
                                 AABB(Vector3f(0, -1, -15), Vector3f(0.5f, 0.5f, 0.5f)),    // far: cascade 1
                                 AABB(Vector3f(0, -1, -7.5f), Vector3f(0.5f, 0.5f, 6.0f))}; // both
        uint32_t masks[3] = {};
        CalculateCascadeCasterMasks(casters, 3, cascades, 2, sun, camera, planes, clipToWorld, Vector3f(0, 0, 0),
                                    masks);
        EXPECT_EQ(1u, masks[0]) << "fit " << mode;
        EXPECT_EQ(2u, masks[1]) << "fit " << mode;
        EXPECT_EQ(3u, masks[2]) << "fit " << mode;
        // One cascade draws everything.
        CalculateCascadeCasterMasks(casters, 3, cascades, 1, sun, camera, planes, clipToWorld, Vector3f(0, 0, 0),
                                    masks);
        EXPECT_EQ(1u, masks[0] & masks[1] & masks[2]);
    }
}

TEST(ShadowProjections, PointFacesSpotViewAndReversedDepth)
{
    EXPECT_FLOAT_EQ(0.2f, ShadowProjectionNear(0.2f, 5.0f));
    EXPECT_FLOAT_EQ(0.1f, ShadowProjectionNear(0.05f, 500.0f));
    Matrix4x4f view, projection;
    const Vector3f light(1, 2, 3);
    // Each face sees the point one unit along its axis straight ahead (x = y = 0, z = -1).
    const Vector3f axes[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                              Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (int face = 0; face < 6; ++face)
    {
        PointLightFaceMatrices(face, light, 5.0f, 0.2f, view, projection);
        const Vector3f p = view.MultiplyPoint3(light + axes[face]);
        EXPECT_NEAR(0.0f, p.x, 1e-5f) << face;
        EXPECT_NEAR(0.0f, p.y, 1e-5f) << face;
        EXPECT_NEAR(-1.0f, p.z, 1e-5f) << face;
    }
    // far = range x 1.01: a point at 5.05 projects onto the far plane.
    Vector3f ndc;
    projection.PerspectiveMultiplyPoint3(Vector3f(0, 0, -5.05f), ndc);
    EXPECT_NEAR(1.0f, ndc.z, 1e-4f);
    projection.PerspectiveMultiplyPoint3(Vector3f(0, 0, -0.2f), ndc);
    EXPECT_NEAR(-1.0f, ndc.z, 1e-4f);

    Matrix4x4f adjusted;
    AdjustProjectionForDevice(true, projection, adjusted);
    for (int column = 0; column < 4; ++column)
    {
        EXPECT_FLOAT_EQ(-projection.Get(2, column), adjusted.Get(2, column));
        EXPECT_FLOAT_EQ(projection.Get(1, column), adjusted.Get(1, column));
    }
    AdjustProjectionForDevice(false, projection, adjusted);
    EXPECT_TRUE(adjusted == projection);

    Matrix4x4f worldToLocal;
    worldToLocal.SetIdentity();
    SpotLightMatrices(worldToLocal, 1.0f, 10.0f, 0.2f, view, projection);
    // The spot looks along its local +z.
    EXPECT_NEAR(-4.0f, view.MultiplyPoint3(Vector3f(0, 0, 4)).z, 1e-6f);
}

// ---- caster culling ----------------------------------------------------------------------------

struct CullCamera
{
    Matrix4x4f worldToClip, clipToWorld;
    Plane planes[6];
    Vector3f position = Vector3f(0, 0, 0);
    CullCamera()
    {
        Matrix4x4f projection, worldToCamera;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 20.0f);
        worldToCamera.SetIdentity(); // camera at the origin looking down -z
        MultiplyMatrices4x4(projection, worldToCamera, worldToClip);
        Matrix4x4f::Invert_Full(worldToClip, clipToWorld);
        ExtractProjectionPlanes(worldToClip, planes);
    }
};

// A point light's cube map keeps distances in the first float format the device draws into; a
// device without one, without rendering to cube maps, or at the ES 2.0 level (which runs none of
// the content's programs) leaves point lights unshadowed.
TEST(ShadowProjections, PointLightMapFormatIsTheFirstFloatFormatTheDeviceDraws)
{
    struct Case
    {
        const char* name;
        bool cube, es2, rFloat, rgFloat, rHalf;
        int32_t expected;
    } cases[] = {
        {"all three", true, false, true, true, true, 14},
        {"two-channel float only", true, false, false, true, true, 12},
        {"half only", true, false, false, false, true, 15},
        {"no float format", true, false, false, false, false, -1},
        {"no rendering to cube maps", false, false, true, true, true, -1},
        {"an ES 2.0-level device", true, true, true, true, true, -1},
    };
    for (const Case& c : cases)
    {
        bool supported[23] = {};
        supported[0] = true; // four 8-bit channels never hold a distance here
        supported[14] = c.rFloat;
        supported[12] = c.rgFloat;
        supported[15] = c.rHalf;
        EXPECT_EQ(c.expected, PointLightShadowMapFormat(c.cube, c.es2, supported)) << c.name;
    }
    EXPECT_EQ(-1, PointLightShadowMapFormat(true, false, nullptr));
}

TEST(ShadowCasterCulling, DirectionalAlongTheViewKeepsFarPlaneAndFourSilhouettes)
{
    CullCamera cam;
    ShadowCullPlanes out;
    CalculateShadowCullPlanes(false, cam.planes, cam.clipToWorld, cam.position, 1, Vector3f(0, 0, -1), 0, 1.0f, 1.0f,
                              out);
    ASSERT_EQ(5, out.count);
    EXPECT_NEAR(cam.planes[kPlaneFrustumFar].distance, out.planes[0].distance, 1e-5f);
    // The silhouettes run back along the light: parallel to it.
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(0.0f, Dot(out.planes[i].normal, Vector3f(0, 0, -1)), 1e-4f) << i;
    // A caster behind the camera (between the light and the view) is kept; one off to the side
    // of the view is dropped.
    auto inside = [&](const Vector3f& p) {
        for (int i = 0; i < out.count; ++i)
            if (out.planes[i].GetDistanceToPoint(p) < 0.0f)
                return false;
        return true;
    };
    EXPECT_TRUE(inside(Vector3f(0, 0, 5)));
    EXPECT_TRUE(inside(Vector3f(0, 0, -10)));
    EXPECT_FALSE(inside(Vector3f(30, 0, -10)));
    EXPECT_FALSE(inside(Vector3f(0, 0, -30))); // beyond the far plane
}

TEST(ShadowCasterCulling, PointLightInsideKeepsSixPlanesAndNoSilhouette)
{
    CullCamera cam;
    ShadowCullPlanes out;
    CalculateShadowCullPlanes(false, cam.planes, cam.clipToWorld, cam.position, 2, Vector3f(0, 0, -5), 0, 1.0f, 1.0f,
                              out);
    ASSERT_EQ(6, out.count);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(cam.planes[i].normal, out.planes[i].normal);
        EXPECT_FLOAT_EQ(cam.planes[i].distance, out.planes[i].distance);
    }
}

TEST(ShadowCasterCulling, ObliqueProjectionCullsWithTheRegularOne)
{
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    Matrix4x4f regular;
    regular.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    EXPECT_TRUE(ShadowCullingMatrix(regular, worldToCamera, Vector3f(0, 0, 0), 0.3f, 100.0f, 60.0f, 1.5f, false,
                                    5.0f) == regular);
    // An oblique near plane tilts the far corners off the rays of the near corners.
    Matrix4x4f oblique = regular;
    oblique.Get(2, 0) += 0.4f;
    oblique.Get(2, 1) += 0.2f;
    EXPECT_TRUE(ShadowCullingMatrix(oblique, worldToCamera, Vector3f(0, 0, 0), 0.3f, 100.0f, 60.0f, 1.5f, false,
                                    5.0f) == regular);
}

TEST(ShadowReceivers, FadeParamsAndChunks)
{
    Vector4f v = CalculateShadowFadeParams(1000.0f, 0.75f, 50.0f, 50.0f);
    EXPECT_FLOAT_EQ(0.25f, v.x);
    EXPECT_FLOAT_EQ(20.0f, v.y);
    // The fade runs from 40 to 50: 0 at 40, 1 at 50.
    EXPECT_NEAR(0.0f, 40.0f * v.z + v.w, 1e-5f);
    EXPECT_NEAR(1.0f, 50.0f * v.z + v.w, 1e-5f);
    v = CalculateShadowFadeParams(1000.0f, 1.0f, 50.0f, 0.0f);
    EXPECT_TRUE(std::isinf(v.y));
    EXPECT_FLOAT_EQ(1.0f, v.w);

    EXPECT_EQ(2, ShadowMapChunkCount(2, 4, 300)); // faces 0-2 and 3-5
    EXPECT_EQ(1, ShadowMapChunkCount(2, 4, 256));
    EXPECT_EQ(3, ShadowMapChunkCount(2, 4, 500));
    EXPECT_EQ(6, ShadowMapChunkCount(2, 8, 769));
    EXPECT_EQ(4, ShadowMapChunkCount(0, 4, 1000)); // 250 each
    EXPECT_EQ(1, ShadowMapChunkCount(1, 1, 1000));
    EXPECT_EQ(1, ShadowMapChunkCount(1, 0, 10));
}

TEST(LightShadowSettings, CheckConsistencyClampsAndMendsNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float bias, normalBias, strength;
        float expectedBias, expectedNormalBias, expectedStrength;
    } cases[] = {
        {0.05f, 0.4f, 1.0f, 0.05f, 0.4f, 1.0f},
        {-1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f},
        {20.0f, 5.0f, 2.0f, 10.0f, 3.0f, 1.0f},
        {nan, nan, nan, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SharedLightData* data = new SharedLightData(kMemTempAlloc);
        data->m_Shadows.m_Bias = c.bias;
        data->m_Shadows.m_NormalBias = c.normalBias;
        data->m_Shadows.m_Strength = c.strength;
        data->m_Shadows.m_NearPlane = nan;
        data->CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectedBias, data->m_Shadows.m_Bias) << c.bias;
        EXPECT_FLOAT_EQ(c.expectedNormalBias, data->m_Shadows.m_NormalBias) << c.normalBias;
        EXPECT_FLOAT_EQ(c.expectedStrength, data->m_Shadows.m_Strength) << c.strength;
        EXPECT_FALSE(std::isnan(data->m_Shadows.m_NearPlane));
        data->Release(kMemTempAlloc);
    }
}
} // namespace
