// Lens flares and light halos: on-screen tests and fading, image rectangles of the sheet layouts,
// sprite placement and colour, the halo's near fade and skip, the managers' records and the
// records lights and flare layers keep.
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Flares/Flare.h"
#include "Runtime/Camera/Flares/FlareManager.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"

namespace
{
Flare* MakeFlare()
{
    auto* flare = static_cast<Flare*>(Object::Produce(TypeOf<Flare>(), 0, kMemBaseObject, kCreateObjectDefault));
    flare->ResetToDefaults();
    return flare;
}

TEST(FlareManager, OnScreenNeedsViewportStrictlyInsideAndPointFlaresBeforeTheFarPlane)
{
    const struct
    {
        Vector3f point;
        bool directional;
        bool onScreen;
    } cases[] = {
        {{0.5f, 0.5f, 10}, false, true},     {{0.0f, 0.5f, 10}, false, false},  {{1.0f, 0.5f, 10}, false, false},
        {{0.5f, 0.0f, 10}, false, false},    {{0.5f, 1.0f, 10}, false, false},  {{0.001f, 0.999f, 10}, false, true},
        {{0.5f, 0.5f, 1000}, false, false},  {{0.5f, 0.5f, 1000}, true, true},  {{1.0f, 0.5f, 10}, true, false},
        {{0.5f, 0.5f, 999.9f}, false, true}, {{0.5f, 0.5f, -10}, false, false}, {{0.5f, 0.5f, -10}, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlareMath::IsOnScreen(c.point, c.directional, 1000.0f), c.onScreen)
            << c.point.x << " " << c.point.y << " " << c.point.z << " " << c.directional;
}

TEST(FlareManager, FlaresFadeInAtTheirSpeedAndOutAtHalfOfIt)
{
    ScreenScope screen;
    Camera* camera = nullptr;
    GameObject* eye = MakeCameraObject("Eye", &camera);
    FlareManager manager;
    manager.AddCamera(camera->GetInstanceID());
    const int32_t index = manager.AddFlare();
    FlareRecord& record = manager.GetRecord(index);
    record.position = Vector3f(0, 0, 10); // straight ahead
    record.fadeSpeed = 3.0f;
    const float fadeIn[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float expected : fadeIn)
    {
        manager.UpdateVisibility(*camera, 0.1f);
        EXPECT_NEAR(manager.GetBrightness(camera->GetInstanceID(), index), expected, 1e-6f);
    }
    record.position = Vector3f(0, 0, -10); // behind the camera
    const float fadeOut[] = {0.85f, 0.7f};
    for (float expected : fadeOut)
    {
        manager.UpdateVisibility(*camera, 0.1f);
        EXPECT_NEAR(manager.GetBrightness(camera->GetInstanceID(), index), expected, 1e-6f);
    }
    // A free record keeps its brightness out of the update and starts again from 0 when taken.
    manager.RemoveFlare(index);
    manager.UpdateVisibility(*camera, 0.1f);
    EXPECT_NEAR(manager.GetBrightness(camera->GetInstanceID(), index), 0.7f, 1e-6f);
    EXPECT_EQ(manager.AddFlare(), index);
    EXPECT_EQ(manager.GetBrightness(camera->GetInstanceID(), index), 0.0f);
    // A camera that is not listed has no brightness to update.
    manager.RemoveCamera(camera->GetInstanceID());
    manager.UpdateVisibility(*camera, 0.1f);
    EXPECT_EQ(manager.GetBrightness(camera->GetInstanceID(), index), 0.0f);
    DestroyObject(eye);
}

TEST(FlareManager, NewRecordsGrowEveryListedCamerasBrightness)
{
    FlareManager manager;
    manager.AddCamera(7);
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(manager.AddFlare(), 1);
    manager.AddCamera(9);
    EXPECT_EQ(manager.AddFlare(), 2);
    for (int32_t camera : {7, 9})
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(manager.GetBrightness(camera, i), 0.0f);
    const FlareRecord& fresh = manager.GetRecord(2);
    EXPECT_TRUE(fresh.used);
    EXPECT_EQ(fresh.layerMask, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.fadeSpeed, 3.0f);
    EXPECT_EQ(manager.GetBrightness(7, 3), 0.0f); // beyond the records
}

TEST(Flare, ImageRectanglesOfEachLayout)
{
    const float hu = 0.5f / 64, hv = 0.5f / 32;
    const struct
    {
        int32_t layout;
        uint32_t index;
        float ul, ur, vb, vt;
    } cases[] = {
        {1, 2, 0.0f, 0.5f - hu, hv, 0.25f},
        {1, 0, 0.0f, 1.0f - hu, 0.5f + hv, 1.0f},
        {1, 1, 0.0f, 0.5f - hu, 0.25f + hv, 0.5f},
        {1, 10, 0.75f + hu, 1.0f - hu, hv, 0.125f - hv},
        {0, 0, hu, 1.0f - hu, 0.5f + hv, 1.0f - hv},
        {0, 4, 0.5f + hu, 1.0f - hu, hv, 0.25f - hv},
        {2, 0, hu, 1.0f - hu, hv, 1.0f - hv},
        {3, 1, 0.5f + hu, 1.0f - hu, 0.5f + hv, 1.0f - hv},
        {4, 4, 1.0f / 3 + hu, 2.0f / 3 - hu, 1.0f / 3 + hv, 2.0f / 3 - hv},
        {5, 15, 0.75f + hu, 1.0f - hu, hv, 0.25f - hv},
    };
    for (const auto& c : cases)
    {
        float ul, ur, vb, vt;
        GetFlareImageRect(c.layout, c.index, hu, hv, ul, ur, vb, vt);
        EXPECT_NEAR(ul, c.ul, 1e-6f) << c.layout << " " << c.index;
        EXPECT_NEAR(ur, c.ur, 1e-6f) << c.layout << " " << c.index;
        EXPECT_NEAR(vb, c.vb, 1e-6f) << c.layout << " " << c.index;
        EXPECT_NEAR(vt, c.vt, 1e-6f) << c.layout << " " << c.index;
    }
}

TEST(Flare, ResetGivesOneElementAndKeepsTheTexture)
{
    Flare* flare = MakeFlare();
    ASSERT_EQ(flare->GetElements().size(), 1u);
    const FlareElement& e = flare->GetElements()[0];
    EXPECT_EQ(e.m_Size, 0.5f);
    EXPECT_EQ(e.m_Color.a, 0.0f);
    EXPECT_TRUE(e.m_UseLightColor && e.m_Zoom && e.m_Fade && !e.m_Rotate);
    EXPECT_TRUE(flare->GetUseFog());
    flare->GetElements()[0].m_Size = std::nanf("");
    flare->CheckConsistency();
    EXPECT_EQ(flare->GetElements()[0].m_Size, 0.5f);
    DestroyObjectChecked(flare, true);
}

FlareMath::FlareInput PointFlareAt(const Vector3f& viewPosition)
{
    FlareMath::FlareInput in;
    in.worldToView = Matrix4x4f::identity;
    in.brightness = 1.0f;
    in.color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    in.layout = 2;
    in.fogDensity = 0.0f;
    in.nearTwice = 0.6f;
    in.directional = false;
    in.useFog = false;
    in.linear = false;
    in.position = viewPosition;
    in.hu = in.hv = 0.0f;
    return in;
}

TEST(FlareManager, ElementsSitOnTheLineThroughTheScreenCentre)
{
    FlareElement elements[3];
    elements[0].m_Position = 0.0f; // at the light
    elements[1].m_Position = 1.0f; // at the centre
    elements[2].m_Position = 2.0f; // mirrored
    for (FlareElement& e : elements)
    {
        e.m_Size = 10.0f;
        e.m_Zoom = false;
        e.m_Color = ColorRGBAf(1, 1, 1, 1);
    }
    FlareVertex v[12];
    FlareMath::FillFlareVertices(v, PointFlareAt(Vector3f(3, -2, -10)), elements, 3);
    const float centres[3][2] = {{3, -2}, {0, 0}, {-3, 2}};
    for (int i = 0; i < 3; ++i)
    {
        float cx = 0, cy = 0;
        for (int k = 0; k < 4; ++k)
        {
            cx += v[i * 4 + k].x / 4;
            cy += v[i * 4 + k].y / 4;
            EXPECT_EQ(v[i * 4 + k].z, -10.0f);
        }
        EXPECT_NEAR(cx, centres[i][0], 1e-5f) << i;
        EXPECT_NEAR(cy, centres[i][1], 1e-5f) << i;
    }
    // Half-size 10 x 0.01 x depth -10 = -1: the first corner is at centre + (1, 1) with (ur, vt).
    EXPECT_NEAR(v[4].x, 1.0f, 1e-6f);
    EXPECT_NEAR(v[4].y, 1.0f, 1e-6f);
    EXPECT_EQ(v[4].u, 1.0f);
    EXPECT_EQ(v[4].v, 1.0f);
    // Light colour times tint, faded by the encoded brightness 1.
    EXPECT_EQ(v[0].color.r, 255);
    EXPECT_EQ(v[0].color.g, 128);
    EXPECT_EQ(v[0].color.b, 64);
}

TEST(FlareManager, BrightnessZoomsAndFadesTheSprites)
{
    FlareElement e;
    e.m_Size = 10.0f;
    e.m_Color = ColorRGBAf(1, 1, 1, 1);
    FlareMath::FlareInput in = PointFlareAt(Vector3f(0, 0, -10));
    in.brightness = 0.5f;
    FlareVertex v[4];
    FlareMath::FillFlareVertices(v, in, &e, 1);
    EXPECT_NEAR(v[0].x, 0.5f, 1e-6f); // s = 10 x 0.01 x -10 x 0.5
    const float encoded = FlareMath::EncodeBrightness(0.5f);
    EXPECT_NEAR(encoded, 0.735357f, 1e-5f);
    EXPECT_EQ(v[0].color.r, ColorRGBA32(ColorRGBAf(encoded, 0, 0, 0)).r);
    EXPECT_EQ(FlareMath::EncodeBrightness(-1.0f), 0.0f);
    EXPECT_EQ(FlareMath::EncodeBrightness(1.0f), 1.0f);
}

TEST(HaloManager, HalosCloserThanTwoSizesFadeAndThoseWithinOneSizeAreSkipped)
{
    const ColorRGBA32 color(200, 100, 50, 255);
    const ColorRGBA32 near = FlareMath::HaloColor(color, -1.5f, 1.0f, false);
    EXPECT_EQ(near.r, 200 * 129 / 256);
    EXPECT_EQ(near.g, 100 * 129 / 256);
    EXPECT_EQ(near.b, 50 * 129 / 256);
    EXPECT_EQ(near.a, 255 * 129 / 256);
    const ColorRGBA32 far = FlareMath::HaloColor(color, -2.5f, 1.0f, false);
    EXPECT_EQ(far.r, 200);
    EXPECT_EQ(far.a, 255);

    HaloManager halos;
    const struct
    {
        float z;
        uint32_t layer;
    } records[] = {{1.5f, 1}, {0.9f, 1}, {5.0f, 2}, {-3.0f, 1}};
    for (const auto& r : records)
    {
        HaloRecord* halo = halos.GetHalo(halos.AddHalo());
        halo->position = Vector3f(0, 0, -r.z); // the view looks down -z
        halo->layerMask = r.layer;
    }
    EXPECT_EQ(halos.PrepareHalos(0xFFFFFFFFu, Matrix4x4f::identity), 2u);
    EXPECT_EQ(halos.PrepareHalos(1u, Matrix4x4f::identity), 1u); // the layer-2 halo is culled
    EXPECT_EQ(halos.GetHalos()[0].viewPosition.z, -1.5f);
}

TEST(HaloManager, TheStripRingsTheHaloWithTheCentreTowardsTheCamera)
{
    FlareVertex v[FlareMath::kHaloVertexCount];
    const ColorRGBA32 color(10, 20, 30, 40);
    FlareMath::FillHaloVertices(v, Vector3f(1, 2, -5), 2.0f, color);
    for (int i : {0, 1, 3, 19, 20})
    {
        EXPECT_EQ(v[i].x, 1.0f) << i;
        EXPECT_NEAR(v[i].z, -5.0f + 0.666f, 1e-6f) << i;
        EXPECT_EQ(v[i].u, 0.5f) << i;
    }
    EXPECT_EQ(v[2].x, -1.0f); // r1 = p + (-a, 0)
    EXPECT_EQ(v[2].y, 2.0f);
    EXPECT_EQ(v[18].x, v[2].x); // r9 closes the ring on r1
    EXPECT_EQ(v[12].x, 3.0f);   // r6 = p + (a, a)
    EXPECT_EQ(v[12].y, 4.0f);
    EXPECT_EQ(v[12].u, 1.0f);
    EXPECT_EQ(v[7].color.b, 30);
}

TEST(HaloManager, RemovingAHaloKeepsTheOthersInOrderWithTheirHandles)
{
    HaloManager halos;
    EXPECT_EQ(halos.AddHalo(), 1);
    EXPECT_EQ(halos.AddHalo(), 2);
    EXPECT_EQ(halos.AddHalo(), 3);
    halos.GetHalo(3)->size = 7.0f;
    halos.RemoveHalo(1);
    ASSERT_EQ(halos.GetHalos().size(), 2u);
    EXPECT_EQ(halos.GetHalos()[0].handle, 2);
    EXPECT_EQ(halos.GetHalos()[1].handle, 3);
    EXPECT_EQ(halos.GetHalo(3)->size, 7.0f);
    EXPECT_EQ(halos.GetHalo(1), nullptr);
    EXPECT_EQ(halos.AddHalo(), 4);
    halos.RemoveHalo(99); // unknown: nothing happens
    EXPECT_EQ(halos.GetHalos().size(), 3u);
    const HaloRecord& fresh = halos.GetHalos()[2];
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.color.a, 255);
    EXPECT_EQ(fresh.layerMask, 1u);
}

struct LightObject
{
    GameObject* go = CreateGameObjectWithTransform("Lamp");
    Light* light = static_cast<Light*>(AddComponentOfClass(*go, 108));
    ~LightObject() { DestroyObject(go); }
    void SetDrawHalo(bool on)
    {
        light->UnshareLightData();
        light->GetSharedLightData()->m_DrawHalo = on;
        light->Precalc();
    }
};

TEST(Light, KeepsAHaloRecordWhileItDrawsAHalo)
{
    LightObject lamp;
    lamp.go->SetLayer(3);
    static_cast<Transform*>(lamp.go->GetTransformComponent())->SetPosition(Vector3f(1, 2, 3));
    lamp.light->SetLightType(kLightPoint);
    lamp.light->SetRange(10.0f);
    EXPECT_EQ(lamp.light->GetHaloHandle(), 0);
    lamp.SetDrawHalo(true);
    const int32_t handle = lamp.light->GetHaloHandle();
    ASSERT_NE(handle, 0);
    const HaloRecord* halo = GetHaloManager().GetHalo(handle);
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->position.x, 1.0f);
    EXPECT_EQ(halo->position.z, 3.0f);
    EXPECT_EQ(halo->layerMask, 1u << 3);
    EXPECT_NEAR(halo->size, 0.5f * 10.0f, 1e-5f); // halo strength 0.5 x range
    lamp.light->SetEnabled(false);
    EXPECT_EQ(lamp.light->GetHaloHandle(), 0);
    EXPECT_EQ(GetHaloManager().GetHalo(handle), nullptr);
    lamp.light->SetEnabled(true);
    EXPECT_NE(lamp.light->GetHaloHandle(), 0);
    lamp.SetDrawHalo(false);
    EXPECT_EQ(lamp.light->GetHaloHandle(), 0);
}

TEST(Light, KeepsAFlareRecordWhileItNamesAFlare)
{
    LightObject sun;
    Flare* flare = MakeFlare();
    sun.light->SetLightType(kLightDirectional);
    sun.light->SetFlare(flare->GetInstanceID());
    const int32_t index = sun.light->GetFlareHandle();
    ASSERT_GE(index, 0);
    const FlareRecord& record = GetFlareManager().GetRecord(index);
    EXPECT_TRUE(record.used);
    EXPECT_TRUE(record.directional);
    EXPECT_EQ(record.flare, flare->GetInstanceID());
    EXPECT_EQ(record.ignoreLayers, 6u);
    EXPECT_EQ(record.position.z, 1.0f); // the forward axis
    EXPECT_EQ(record.fadeSpeed, 3.0f);
    sun.light->SetEnabled(false);
    EXPECT_EQ(sun.light->GetFlareHandle(), -1);
    EXPECT_FALSE(GetFlareManager().GetRecord(index).used);
    sun.light->SetEnabled(true);
    EXPECT_EQ(sun.light->GetFlareHandle(), index); // the freed record is taken again
    sun.light->SetFlare(0);
    EXPECT_EQ(sun.light->GetFlareHandle(), -1);
    DestroyObjectChecked(flare, true);
}

TEST(FlareLayer, ListsItsCameraWhileEnabledAndDecidesWhetherFlaresAreDrawn)
{
    ScreenScope screen;
    Camera* camera = nullptr;
    GameObject* eye = MakeCameraObject("Eye", &camera);
    EXPECT_FALSE(CameraDrawsFlares(*camera)); // no layer: halos only
    auto* layer = static_cast<FlareLayer*>(AddComponentOfClass(*eye, 124));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(CameraDrawsFlares(*camera));
    EXPECT_TRUE(GetFlareManager().HasCamera(camera->GetInstanceID()));
    layer->SetEnabled(false);
    EXPECT_FALSE(CameraDrawsFlares(*camera));
    EXPECT_FALSE(GetFlareManager().HasCamera(camera->GetInstanceID()));
    layer->SetEnabled(true);
    EXPECT_TRUE(GetFlareManager().HasCamera(camera->GetInstanceID()));
    const int32_t id = camera->GetInstanceID();
    DestroyObject(eye);
    EXPECT_FALSE(GetFlareManager().HasCamera(id));
}
} // namespace
