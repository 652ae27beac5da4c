// Light culling: which lights a camera keeps, their order, main-light choice, near-view fades,
// screen rectangles and shadowed-light records.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/Lights/Tests/LightTestUtilities.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"

namespace
{
// A camera at the origin looking along +z (near 0.3, far 1000) and the lights of a test.
struct LightCullScene
{
    LightCullScene() : cameraObject(MakeCameraObject("Eye", &camera)) {}
    ~LightCullScene() { DestroyObject(cameraObject); }
    void Cull(CullResults& results) { Camera::CullForRender(*camera, results, 0); }
    ScreenScope screen;
    Camera* camera = nullptr;
    GameObject* cameraObject;
    LightScope lights;
};
} // namespace

TEST(LightCulling, UsabilityRules)
{
    LightScope s;
    struct Case
    {
        const char* name;
        int32_t type;
        float intensity, spotAngle, range;
        int32_t bakedIndex, lightmapping;
        uint32_t mask;
        bool usable;
    } cases[] = {
        {"plain spot", kLightSpot, 1, 30, 10, -1, 4, ~0u, true},
        {"dim spot", kLightSpot, 0.0005f, 30, 10, -1, 4, ~0u, false},
        {"needle spot", kLightSpot, 1, 0.0005f, 10, -1, 4, ~0u, false},
        {"tiny point", kLightPoint, 1, 30, 1e-9f, -1, 4, ~0u, false},
        {"small point", kLightPoint, 1, 30, 1e-7f, -1, 4, ~0u, true},
        {"baked point", kLightPoint, 1, 30, 10, 0, 4, ~0u, false},
        {"mixed point", kLightPoint, 1, 30, 10, 0, 1, ~0u, true},
        {"other layers", kLightPoint, 1, 30, 10, -1, 4, 2u, false},
        {"area", kLightArea, 1, 30, 10, -1, 4, ~0u, false},
        {"mixed directional", kLightDirectional, 1, 30, 10, 0, 1, ~0u, true},
    };
    for (const Case& c : cases)
    {
        Light* light = s.Add(c.type, Vector3f(0, 0, 0));
        light->SetIntensity(c.intensity);
        light->SetSpotAngle(c.spotAngle);
        light->SetRange(c.range);
        light->SetBakedIndex(c.bakedIndex);
        light->SetLightmapping(c.lightmapping);
        light->SetCullingMask(c.mask);
        EXPECT_EQ(c.usable, IsLightUsable(light->GetLightData(), 1u)) << c.name;
    }
}

TEST(LightCulling, MainLightChoice)
{
    LightScope s;
    struct Case
    {
        const char* name;
        float intensities[3];
        int32_t renderModes[3];
        int32_t shadows[3];
        int32_t expected;
    } cases[] = {
        {"equal scores keep the earlier", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0},
        {"brightest wins", {1, 2, 1}, {0, 0, 0}, {0, 0, 0}, 1},
        {"not important is never main", {1, 4, 1}, {0, 2, 0}, {0, 0, 0}, 0},
        {"shadowed counts 16 times", {4, 1, 0.5f}, {0, 0, 0}, {0, 0, 1}, 2},
        {"none when all are not important", {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, -1},
    };
    Light* lights[3];
    for (Light*& l : lights)
        l = s.Add(kLightDirectional, Vector3f(0, 0, 0));
    for (const Case& c : cases)
    {
        const SharedLightData* data[3];
        for (int i = 0; i < 3; ++i)
        {
            lights[i]->SetIntensity(c.intensities[i]);
            lights[i]->SetRenderMode(c.renderModes[i]);
            lights[i]->SetShadowType(c.shadows[i]);
            data[i] = &lights[i]->GetLightData();
        }
        EXPECT_EQ(c.expected, FindMainLightIndex(data, 3)) << c.name;
    }
}

TEST(LightCulling, NoLightsLeaveTheListUnbuilt)
{
    LightCullingParameters parameters;
    ActiveLights active;
    active.hasMainLight = true;
    active.directionalShadows = true;
    dynamic_array<ShadowedLight> shadowed;
    CullLights(parameters, active, shadowed, true);
    EXPECT_FALSE(active.built);
    EXPECT_FALSE(active.hasMainLight);
    EXPECT_FALSE(active.directionalShadows);
    EXPECT_EQ(0u, active.size());
}

TEST(LightCulling, OrdersLightsOfOneView)
{
    LightCullScene s;
    Light* fill = s.lights.Add(kLightDirectional, Vector3f(0, 0, 0));
    fill->SetIntensity(0.5f);
    Light* sun = s.lights.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(50, 0, 0));
    Light* ahead = s.lights.Add(kLightPoint, Vector3f(0, 0, 10));
    ahead->SetRange(3);
    Light* behind = s.lights.Add(kLightPoint, Vector3f(0, 0, -30));
    behind->SetRange(3);
    Light* spot = s.lights.Add(kLightSpot, Vector3f(2, 0, 20));
    spot->SetRange(5);
    // Past the far plane by one and a half radii: near the view, fading at half.
    Light* beyondFar = s.lights.Add(kLightPoint, Vector3f(0, 0, 1015));
    beyondFar->SetRange(10);

    CullResults results;
    s.Cull(results);
    const ActiveLights& a = results.activeLights;
    ASSERT_TRUE(a.built);
    ASSERT_EQ(5u, a.size());
    EXPECT_TRUE(a.hasMainLight);
    EXPECT_EQ(2, a.directionalCount);
    EXPECT_EQ(sun->GetSharedLightData(), a.lights[0].light);
    EXPECT_EQ(fill->GetSharedLightData(), a.lights[1].light);
    EXPECT_EQ(1, a.visibleSpotCount);
    EXPECT_EQ(spot->GetSharedLightData(), a.lights[2].light);
    EXPECT_EQ(1, a.visiblePointCount);
    EXPECT_EQ(ahead->GetSharedLightData(), a.lights[3].light);
    EXPECT_EQ(0, a.offScreenSpotCount);
    EXPECT_EQ(1, a.offScreenPointCount);
    const ActiveLight& faded = a.lights[4];
    EXPECT_EQ(beyondFar->GetSharedLightData(), faded.light);
    EXPECT_TRUE(faded.offScreen);
    EXPECT_FALSE(faded.visible);
    EXPECT_NEAR(0.5f, faded.fade, 1e-4f);
    // A light in the middle of the view covers a centred rectangle.
    const Rectf& r = a.lights[3].screenRects[0];
    EXPECT_NEAR(0.5f, r.x + r.width * 0.5f, 1e-4f);
    EXPECT_NEAR(0.5f, r.y + r.height * 0.5f, 1e-4f);
    EXPECT_GT(r.width, 0.1f);
    // Every record holds its own reference on the light's record.
    EXPECT_EQ(2, ahead->GetSharedLightData()->GetRefCount());
    (void)behind;
}

TEST(LightCulling, RepeatedCullsHoldOneReferencePerRecord)
{
    LightCullScene s;
    Light* spot = s.lights.Add(kLightSpot, Vector3f(2, 0, 20));
    spot->SetRange(5);
    Light* leaving = s.lights.Add(kLightPoint, Vector3f(0, 0, 10));
    leaving->SetRange(3);
    Light* staying = s.lights.Add(kLightPoint, Vector3f(0, 0, 20));
    staying->SetRange(3);
    auto references = [](Light* light) { return light->GetSharedLightData()->GetRefCount(); };

    CullResults results;
    s.Cull(results);
    s.Cull(results);
    const ActiveLights& a = results.activeLights;
    ASSERT_EQ(3u, a.size());
    EXPECT_EQ(2, references(spot));
    EXPECT_EQ(2, references(leaving));
    EXPECT_EQ(2, references(staying));

    // One light leaves the view: the record after it moves up a place.
    static_cast<Transform*>(leaving->GetGameObjectPtr()->GetTransformComponent())->SetPosition(Vector3f(0, 0, -40));
    s.Cull(results);
    ASSERT_EQ(2u, a.size());
    EXPECT_EQ(spot->GetSharedLightData(), a.lights[0].light);
    EXPECT_EQ(staying->GetSharedLightData(), a.lights[1].light);
    EXPECT_EQ(2, references(spot));
    EXPECT_EQ(1, references(leaving));
    EXPECT_EQ(2, references(staying));

    // A changed light gets a new record of its own; the list then holds the new one only.
    SharedLightData* before = staying->GetSharedLightData();
    before->AddRef(); // kept alive here to look at
    staying->SetRange(4);
    ASSERT_NE(before, staying->GetSharedLightData());
    EXPECT_EQ(2, before->GetRefCount());
    s.Cull(results);
    EXPECT_EQ(staying->GetSharedLightData(), a.lights[1].light);
    EXPECT_EQ(2, references(staying));
    EXPECT_EQ(1, before->GetRefCount());
    before->Release(before->GetMemoryLabel());

    results.activeLights.Clear();
    EXPECT_EQ(1, references(spot));
    EXPECT_EQ(1, references(staying));
}

TEST(LightCulling, ZeroWidthVolumeGivesAnEmptyRectangle)
{
    LightCullScene s;
    CullResults results;
    s.Cull(results);
    Light* light = s.lights.Add(kLightPoint, Vector3f(0, 0, 10));
    light->SetRange(0);
    Rectf rects[2] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
    int32_t eyes = -1;
    CalculateLightScreenRects(results.lightParameters, light->GetLightData(), rects, eyes);
    EXPECT_EQ(0, eyes);
    EXPECT_EQ(0.0f, rects[0].x);
    EXPECT_EQ(0.0f, rects[0].y);
    EXPECT_EQ(0.0f, rects[0].width);
    EXPECT_EQ(0.0f, rects[0].height);
}

TEST(LightCulling, ShadowedDirectionalLightsGetShadowRecords)
{
    LightCullScene s;
    Light* plain = s.lights.Add(kLightDirectional, Vector3f(0, 0, 0));
    plain->SetIntensity(2);
    Light* shadowed = s.lights.Add(kLightDirectional, Vector3f(0, 0, 0));
    shadowed->SetShadowType(1);
    CullResults results;
    s.Cull(results);
    const ActiveLights& a = results.activeLights;
    ASSERT_EQ(2u, a.size());
    EXPECT_TRUE(a.directionalShadows);
    EXPECT_EQ(shadowed->GetSharedLightData(), a.lights[0].light); // 16 x its score
    EXPECT_EQ(0, a.lights[0].shadowedLightIndex);
    EXPECT_EQ(-1, a.lights[1].shadowedLightIndex);
    ASSERT_EQ(1u, results.shadowedLights.size());
    EXPECT_EQ(0, results.shadowedLights[0].activeLightIndex);
}

// Culling in its steps: the directional lights and their shadowed entries are there (for the
// caster culling to start) while the local lights' blocks still run, and the finished list is the
// one culling in a row gives, the directional records where they were.
TEST(LightCulling, TheStepsHandOutTheDirectionalLightsBeforeTheLocalOnes)
{
    LightCullScene s;
    Light* sun = s.lights.Add(kLightDirectional, Vector3f(0, 0, 0));
    sun->SetShadowType(1);
    // Enough point and spot lights for several culling blocks.
    for (int32_t i = 0; i < 300; ++i)
    {
        Light* light =
            s.lights.Add(i % 3 == 0 ? kLightSpot : kLightPoint,
                         Vector3f(float(i % 20) - 10.0f, float(i / 20) - 7.0f, 10.0f + float(i % 7) * 40.0f));
        light->SetRange(2.0f + float(i % 5));
        light->SetShadowType(i % 4 == 0 ? 1 : 0);
    }
    CullResults inRow;
    s.Cull(inRow);
    const ActiveLights& expected = inRow.activeLights;
    ASSERT_GT(expected.size(), 200u);

    ActiveLights active;
    dynamic_array<ShadowedLight> shadowed;
    LightCullingState* state = GatherLights(inRow.lightParameters, active, shadowed);
    ASSERT_NE(nullptr, state);
    ScheduleLightCullingJob(*state);
    AddDirectionalActiveLights(*state, active, shadowed);
    ASSERT_EQ(1u, active.size());
    EXPECT_EQ(sun->GetSharedLightData(), active.lights[0].light);
    ASSERT_EQ(1u, shadowed.size());
    EXPECT_EQ(0, shadowed[0].activeLightIndex);
    const ActiveLight* sunRecord = &active.lights[0];
    AddLocalActiveLights(state, active, shadowed, true);

    EXPECT_EQ(sunRecord, &active.lights[0]);
    ASSERT_EQ(expected.size(), active.size());
    EXPECT_EQ(expected.visibleSpotCount, active.visibleSpotCount);
    EXPECT_EQ(expected.visiblePointCount, active.visiblePointCount);
    EXPECT_EQ(expected.offScreenSpotCount, active.offScreenSpotCount);
    EXPECT_EQ(expected.offScreenPointCount, active.offScreenPointCount);
    for (size_t i = 0; i < active.size(); ++i)
    {
        EXPECT_EQ(expected.lights[i].light, active.lights[i].light) << i;
        EXPECT_EQ(expected.lights[i].shadowedLightIndex, active.lights[i].shadowedLightIndex) << i;
        EXPECT_EQ(expected.lights[i].fade, active.lights[i].fade) << i;
    }
    ASSERT_EQ(inRow.shadowedLights.size(), shadowed.size());
    for (size_t i = 0; i < shadowed.size(); ++i)
        EXPECT_EQ(inRow.shadowedLights[i].activeLightIndex, shadowed[i].activeLightIndex) << i;
}

TEST(LightCulling, CallbacksAddLightsToTheirGroup)
{
    static int32_t s_Calls;
    s_Calls = 0;
    LightCullingCallback* callback = [](const CameraDepthRecord&, const LightCullingParameters&, ActiveLights&,
                                        int64_t&, int32_t) { ++s_Calls; };
    RegisterLightCullingCallback(callback);
    ActiveLights active;
    dynamic_array<ShadowedLight> shadowed;
    LightCullingParameters parameters;
    CullLights(parameters, active, shadowed, false);
    UnregisterLightCullingCallback(callback);
    EXPECT_TRUE(active.built); // callbacks alone make culling run
    EXPECT_EQ(2, s_Calls);     // once for spot, once for point
}

TEST(LightCulling, ScissorRectangleFollowsTheViewport)
{
    ClearRecordingDevice device;
    const Rectf rects[2] = {{0.25f, 0.25f, 0.5f, 0.5f}, {0, 0, 1, 1}};
    SetLightScissorRect(rects, false, 1, Rectf{10, 20, 100, 200}, false, device);
    ASSERT_TRUE(device.scissorOn);
    EXPECT_EQ(35, device.scissor.x);
    EXPECT_EQ(70, device.scissor.y);
    EXPECT_EQ(50, device.scissor.width);
    EXPECT_EQ(100, device.scissor.height);
    // Relative to the viewport: no origin added; in stereo the current eye's rectangle.
    SetLightScissorRect(rects, true, 1, Rectf{10, 20, 100, 200}, true, device);
    EXPECT_EQ(0, device.scissor.x);
    EXPECT_EQ(200, device.scissor.height);
    ClearLightScissorRect(true, RectInt{1, 2, 3, 4}, device);
    EXPECT_EQ(3, device.scissor.width);
    ClearLightScissorRect(false, RectInt{}, device);
    EXPECT_FALSE(device.scissorOn);
}

// ---- the whole cull against a plain pipeline ---------------------------------------------------------

namespace
{
// The culling of one view built plainly from the public steps: usability, main light, distance
// behind the planes light by light, screen rectangles and local records one at a time. CullLights
// takes shortcuts (lights four at a time, rectangles kept from the last cull); its records must
// match these field by field.
void PlainCull(const LightCullingParameters& parameters, ActiveLights& active, dynamic_array<ShadowedLight>& shadowed)
{
    active.Clear();
    shadowed.clear();
    LightManager& manager = *GetLightManager();
    std::vector<SharedLightData*> directional, local;
    for (int32_t l = 0; l < manager.GetLightCount(); ++l)
    {
        SharedLightData* data = manager.GetLights()[l]->GetSharedLightData();
        if (!IsLightUsable(*data, parameters.cullingMask))
            continue;
        (data->m_Type == kLightDirectional ? directional : local).push_back(data);
    }
    const int32_t main = FindMainLightIndex(directional.data(), int32_t(directional.size()));
    active.built = true;
    active.hasMainLight = main >= 0;
    auto addDirectional = [&](SharedLightData* light) {
        ActiveLight& r = active.Add();
        light->AddRef();
        r.light = light;
        r.shadowedLightIndex = -1;
        r.shadowsInView = r.visible = true;
        r.bakeState = light->GetBakeState();
        r.cullingMask = light->m_CullingMask;
        r.touchesNearPlane = r.touchesFarPlane = false;
        const float inf = std::numeric_limits<float>::infinity();
        r.boundsCenter = Vector3f(0, 0, 0);
        r.boundsExtents = Vector3f(inf, inf, inf);
        r.screenRects[0] = r.screenRects[1] = Rectf{0, 0, 1, 1};
        r.stereo = false;
        r.hasCookie = light->hasCookie;
        r.cookie = LightCookieInfo();
        r.renderMode = light->m_RenderMode;
        r.lightType = light->m_Type;
        r.sphereCenter = r.position = Vector3f(0, 0, 0);
        r.sphereRadius = r.range = 0;
        r.luminance = LightLuminance(*light);
        r.offScreen = false;
        r.fade = 1;
        active.directionalShadows |= light->m_Shadows.m_Type != 0;
    };
    if (main >= 0)
        addDirectional(directional[size_t(main)]);
    for (size_t i = 0; i < directional.size(); ++i)
        if (int32_t(i) != main)
            addDirectional(directional[i]);
    active.directionalCount = int64_t(directional.size());
    AssignShadowedLights(active, shadowed, 0, active.size());

    struct Culled
    {
        SharedLightData* light;
        Vector3f centre;
        float radius;
        Rectf rects[2];
        float fade;
        bool seenByNoEye;
    };
    std::vector<Culled> visible[2], nearView[2]; // spot, point
    for (SharedLightData* light : local)
    {
        const bool spot = light->m_Type == kLightSpot;
        Culled c{light,
                 light->GetWorldPosition(),
                 spot ? light->m_Range * light->invCosHalfSpotAngle : light->m_Range,
                 {},
                 1.0f,
                 false};
        const float d = DistanceBehindPlanes(c.centre, parameters.cullingPlanes, parameters.cullingPlaneCount);
        if (d < c.radius)
        {
            int32_t eyes = 0;
            CalculateLightScreenRects(parameters, *light, c.rects, eyes);
            c.seenByNoEye = eyes == 0;
            (eyes != 0 ? visible : nearView)[spot ? 0 : 1].push_back(c);
        }
        else if (d < 2 * c.radius)
        {
            c.fade = 1.0f - (d - c.radius) / c.radius;
            nearView[spot ? 0 : 1].push_back(c);
        }
    }
    // Lights that turned out seen by no eye follow the near-view lights the planes found.
    for (std::vector<Culled>& list : nearView)
        std::stable_partition(list.begin(), list.end(), [](const Culled& c) { return !c.seenByNoEye; });
    const CameraDepthRecord depth = GetCameraDepthRecord(parameters);
    const size_t firstLocal = active.size();
    for (const Culled& c : visible[0])
        SetupLocalActiveLight(depth, parameters, c.centre, c.radius, c.rects, parameters.stereo, true, active.Add(),
                              *c.light, 1.0f);
    for (const Culled& c : visible[1])
        SetupLocalActiveLight(depth, parameters, c.centre, c.radius, c.rects, parameters.stereo, true, active.Add(),
                              *c.light, 1.0f);
    for (const std::vector<Culled>& list : nearView)
        for (const Culled& c : list)
            SetupLocalActiveLight(depth, parameters, c.centre, c.radius, nullptr, false, false, active.Add(), *c.light,
                                  c.fade);
    active.visibleSpotCount = int64_t(visible[0].size());
    active.visiblePointCount = int64_t(visible[1].size());
    active.offScreenSpotCount = int64_t(nearView[0].size());
    active.offScreenPointCount = int64_t(nearView[1].size());
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality != nullptr && quality->GetCurrent().shadows != 0)
        AssignShadowedLights(active, shadowed, firstLocal, firstLocal + visible[0].size() + visible[1].size());
}

bool SameRect(const Rectf& a, const Rectf& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void ExpectSameRecords(const ActiveLights& expected, const ActiveLights& actual, const std::string& where)
{
    ASSERT_EQ(expected.size(), actual.size()) << where;
    EXPECT_EQ(expected.hasMainLight, actual.hasMainLight) << where;
    EXPECT_EQ(expected.directionalCount, actual.directionalCount) << where;
    EXPECT_EQ(expected.visibleSpotCount, actual.visibleSpotCount) << where;
    EXPECT_EQ(expected.visiblePointCount, actual.visiblePointCount) << where;
    EXPECT_EQ(expected.offScreenSpotCount, actual.offScreenSpotCount) << where;
    EXPECT_EQ(expected.offScreenPointCount, actual.offScreenPointCount) << where;
    EXPECT_EQ(expected.directionalShadows, actual.directionalShadows) << where;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const ActiveLight& e = expected.lights[i];
        const ActiveLight& a = actual.lights[i];
        const std::string at = where + ", record " + std::to_string(i);
        ASSERT_EQ(e.light, a.light) << at;
        EXPECT_EQ(e.shadowedLightIndex, a.shadowedLightIndex) << at;
        EXPECT_EQ(e.shadowsInView, a.shadowsInView) << at;
        EXPECT_EQ(e.visible, a.visible) << at;
        EXPECT_EQ(e.bakeState, a.bakeState) << at;
        EXPECT_EQ(e.cullingMask, a.cullingMask) << at;
        EXPECT_EQ(e.touchesNearPlane, a.touchesNearPlane) << at;
        EXPECT_EQ(e.touchesFarPlane, a.touchesFarPlane) << at;
        EXPECT_EQ(e.boundsCenter, a.boundsCenter) << at;
        EXPECT_EQ(e.boundsExtents, a.boundsExtents) << at;
        EXPECT_TRUE(SameRect(e.screenRects[0], a.screenRects[0])) << at;
        if (e.stereo)
        {
            EXPECT_TRUE(SameRect(e.screenRects[1], a.screenRects[1])) << at;
        }
        EXPECT_EQ(e.stereo, a.stereo) << at;
        EXPECT_EQ(e.hasCookie, a.hasCookie) << at;
        EXPECT_EQ(e.cookie.textureID, a.cookie.textureID) << at;
        EXPECT_EQ(e.renderMode, a.renderMode) << at;
        EXPECT_EQ(e.lightType, a.lightType) << at;
        EXPECT_EQ(e.sphereCenter, a.sphereCenter) << at;
        EXPECT_EQ(e.sphereRadius, a.sphereRadius) << at;
        EXPECT_EQ(e.position, a.position) << at;
        EXPECT_EQ(e.range, a.range) << at;
        EXPECT_EQ(e.luminance, a.luminance) << at;
        EXPECT_EQ(e.offScreen, a.offScreen) << at;
        EXPECT_EQ(e.fade, a.fade) << at;
    }
}

// A camera at `position` turned by `euler` (degrees), with a perspective of `fov` and `aspect`;
// in stereo the second eye sits 0.06 to the right.
LightCullingParameters ViewParameters(const Vector3f& position, const Vector3f& euler, float fov, float aspect,
                                      float nearClip, float farClip, bool stereo)
{
    LightCullingParameters p;
    const Quaternionf rotation = EulerToQuaternion(euler * (3.14159265f / 180.0f));
    Matrix4x4f projection, flip, worldToCamera, view;
    projection.SetPerspective(fov, aspect, nearClip, farClip);
    flip.SetScale(Vector3f(1, 1, -1));
    for (int eye = 0; eye < 2; ++eye)
    {
        const Vector3f eyePosition = position + RotateVectorByQuat(rotation, Vector3f(eye * 0.06f, 0, 0));
        worldToCamera.SetTRInverse(eyePosition, rotation);
        MultiplyMatrices4x4(flip, worldToCamera, view);
        MultiplyMatrices4x4(projection, view, p.worldToClip[eye]);
    }
    ExtractProjectionPlanes(p.worldToClip[0], p.cullingPlanes);
    p.cullingPlaneCount = 6;
    p.stereo = stereo;
    p.position = position;
    p.forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
    p.nearDistance = p.nearClip = nearClip;
    p.farClip = farClip;
    p.shadowDistance = 60;
    return p;
}
} // namespace

TEST(LightCulling, MatchesThePlainPipelineForManyViews)
{
    LightScope s;
    std::mt19937 random(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    s.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(40, 10, 0))->SetIntensity(0.7f);
    s.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(60, 0, 0))->SetShadowType(1);
    for (int i = 0; i < 120; ++i)
    {
        const bool spot = i % 3 == 0;
        Light* light =
            s.Add(spot ? kLightSpot : kLightPoint, Vector3f(uniform(-60, 60), uniform(-10, 10), uniform(-60, 60)),
                  Vector3f(uniform(-180, 180), uniform(-180, 180), 0));
        light->SetRange(uniform(0.5f, 25));
        if (spot)
            light->SetSpotAngle(uniform(5, 170));
        if (i % 7 == 0)
            light->SetShadowType(1);
        if (i % 11 == 0)
        {
            light->SetBakedIndex(0);
            light->SetLightmapping(1);
        }
    }
    // Lights around the camera's own place: cut by the plane in front of it.
    s.Add(kLightPoint, Vector3f(0, 0, 0))->SetRange(3);
    s.Add(kLightSpot, Vector3f(0.5f, 0, -1), Vector3f(0, 20, 0))->SetRange(6);

    ActiveLights expected, actual;
    dynamic_array<ShadowedLight> expectedShadows, actualShadows;
    int64_t visibleSeen = 0, offScreenSeen = 0, cutSeen = 0;
    auto compare = [&](const LightCullingParameters& p, const std::string& where) {
        PlainCull(p, expected, expectedShadows);
        visibleSeen += expected.visibleSpotCount + expected.visiblePointCount;
        offScreenSeen += expected.offScreenSpotCount + expected.offScreenPointCount;
        for (const ActiveLight& r : expected.lights)
            cutSeen += r.touchesNearPlane ? 1 : 0;
        CullLights(p, actual, actualShadows, true);
        ExpectSameRecords(expected, actual, where);
        ASSERT_EQ(expectedShadows.size(), actualShadows.size()) << where;
        for (size_t i = 0; i < expectedShadows.size(); ++i)
            EXPECT_EQ(expectedShadows[i].activeLightIndex, actualShadows[i].activeLightIndex) << where;
    };
    for (int view = 0; view < 40; ++view)
    {
        const LightCullingParameters p =
            ViewParameters(view == 0 ? Vector3f(0, 0, 0) : Vector3f(uniform(-20, 20), uniform(-5, 5), uniform(-20, 20)),
                           Vector3f(uniform(-30, 30), uniform(-180, 180), 0), uniform(30, 100), uniform(0.5f, 2.5f),
                           uniform(0.05f, 1), uniform(40, 200), view % 4 == 3);
        const std::string where = "view " + std::to_string(view);
        // The same view twice (the second cull may keep the first one's results), then again after
        // some lights moved or changed their cones.
        compare(p, where);
        compare(p, where + " again");
        for (size_t i = 3; i < s.lights.size(); i += 9)
        {
            Light* light = s.lights[i];
            Transform* t = static_cast<Transform*>(light->GetGameObjectPtr()->GetTransformComponent());
            switch (view % 3)
            {
                case 0: t->SetPosition(t->GetPosition() + Vector3f(uniform(-4, 4), 0, uniform(-4, 4))); break;
                case 1: t->SetLocalEulerAngles(Vector3f(uniform(-90, 90), uniform(-180, 180), 0)); break;
                default: light->SetRange(uniform(0.5f, 25)); light->SetSpotAngle(uniform(5, 170));
            }
        }
        compare(p, where + " after changes");
        // A light changed while no list holds it keeps its record and changes it in place.
        expected.Clear();
        actual.Clear();
        Light* inPlace = s.lights[5 + size_t(view) % 60];
        const SharedLightData* record = inPlace->GetSharedLightData();
        inPlace->SetRange(inPlace->GetRange() * 1.5f);
        ASSERT_EQ(record, inPlace->GetSharedLightData());
        compare(p, where + " after a change in place");
        // A light leaving the list moves every later light a place up.
        if (view % 8 == 0)
        {
            DestroyObjectChecked(s.objects[4], true);
            s.objects.erase(s.objects.begin() + 4);
            s.lights.erase(s.lights.begin() + 4);
            compare(p, where + " after a light left");
        }
    }
    // The views saw lights of every kind: in view, near it, and cut by the near plane.
    EXPECT_GT(visibleSeen, 400);
    EXPECT_GT(offScreenSeen, 100);
    EXPECT_GT(cutSeen, 40);
}
