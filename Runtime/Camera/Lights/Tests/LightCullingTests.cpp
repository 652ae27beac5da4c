// Light culling: which lights a camera keeps, their order, main-light choice, near-view fades,
// screen rectangles and shadowed-light records.
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/Lights/Tests/LightTestUtilities.h"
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

TEST(LightCulling, CallbacksAddLightsToTheirGroup)
{
    static int32_t s_Calls;
    s_Calls = 0;
    LightCullingCallback* callback = [](const CameraDepthRecord&, ActiveLights&, int64_t&, int32_t) { ++s_Calls; };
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
