// Shadow-caster culling: the casters of each shadowed light come from the whole scene, not from
// what the camera sees, and the caster filters drop what cannot or may not cast.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lights/Tests/LightTestUtilities.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Camera/Shadows/ShadowMapJob.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// A camera at the origin looking along +z with its far plane at 50 (so the shadow distance is 50),
// the renderers and lights of a test.
struct CasterScene
{
    CasterScene() : cameraObject(MakeCameraObject("Eye", &camera)) { camera->SetFar(50); }
    ~CasterScene()
    {
        for (TestRenderer* r : renderers)
            DestroyObject(r->GetGameObjectPtr());
        DestroyObject(cameraObject);
        Renderer::UpdatePendingRenderers(true);
    }
    TestRenderer* Add(const char* name, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1),
                      uint32_t layer = 0)
    {
        TestRenderer* r = MakeRenderer(name, position, layer);
        static_cast<Transform*>(r->GetGameObjectPtr()->GetTransformComponent())->SetLocalScale(scale);
        renderers.push_back(r);
        return r;
    }
    static std::vector<std::string> Casters(const ShadowCasterCullRecord& record)
    {
        std::vector<std::string> names;
        for (int list = 0; list < kCullListCount; ++list)
            for (int32_t index : record.casters[list])
                names.push_back(record.lists[list].records[index].renderer->GetRendererName());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> Visible(const CullResults& results)
    {
        std::vector<std::string> names;
        for (int list = 0; list < kCullListCount; ++list)
            for (int32_t index : results.visible[list])
                names.push_back(results.lists[list].records[index].renderer->GetRendererName());
        std::sort(names.begin(), names.end());
        return names;
    }
    ScreenScope screen;
    Camera* camera = nullptr;
    GameObject* cameraObject;
    std::vector<TestRenderer*> renderers;
    LightScope lights;
};

// Quality settings of the test (spot and point lights cast shadows only when a level has them on).
struct QualityScope
{
    QualityScope() : quality(NewObject<QualitySettings>()), previous(GetGlobalManager(ManagerContext::kQualitySettings))
    {
        quality->ResetToDefaults();
        quality->SetCurrentIndex(quality->GetLevelCount() - 1, false);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    }
    ~QualityScope()
    {
        SetManagerPtrInContext(ManagerContext::kQualitySettings, previous);
        Object::Destroy(quality);
    }
    QualitySettings* quality;
    Object* previous;
};

ShadowCasterCullRecord& OnlyRecord(CullResults& results)
{
    EXPECT_EQ(1u, results.shadowCasterRecords.size());
    return *results.shadowCasterRecords[0];
}
} // namespace

TEST(ShadowCasterCulling, APillarOutsideTheViewBetweenTheSunAndTheFloorIsACaster)
{
    CasterScene s;
    // The sun looks forward and down at 45 degrees: a pillar behind the camera throws its shadow
    // onto the floor ahead.
    Light* sun = s.lights.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(45, 0, 0));
    sun->SetShadowType(1);
    s.Add("floor", Vector3f(0, -5, 20), Vector3f(40, 0.1f, 40));
    s.Add("pillar behind", Vector3f(0, 0, -20), Vector3f(1, 80, 1));
    // Far to the side its shadow runs past the view.
    s.Add("pillar aside", Vector3f(200, 0, -20), Vector3f(1, 80, 1));
    // In front of the sun's rays, but below the floor and behind the camera: its shadow falls away.
    s.Add("deep behind", Vector3f(0, -60, -20));
    CullResults results;
    Camera::CullForRender(*s.camera, results, 0);
    ASSERT_TRUE(results.IsCulled());
    EXPECT_EQ((std::vector<std::string>{"floor"}), CasterScene::Visible(results));
    ShadowCasterCullRecord& record = OnlyRecord(results);
    EXPECT_EQ(sun->GetSharedLightData(), record.light);
    EXPECT_EQ((std::vector<std::string>{"floor", "pillar behind"}), CasterScene::Casters(record));
}

namespace
{
// What the shadow-caster callbacks of one PrepareShadowMap heard.
struct HeardCasters
{
    std::vector<std::string> names;
    int32_t calls = 0;
    Camera* camera = nullptr;
    Matrix4x4f worldToLight;
    int32_t listCalls = 0;
    uint32_t listCasters = 0;
};
HeardCasters s_Heard;
void HearCasters(BaseRenderer* const* renderers, int32_t count, Camera& camera, const Matrix4x4f& worldToLight)
{
    ++s_Heard.calls;
    s_Heard.camera = &camera;
    s_Heard.worldToLight = worldToLight;
    for (int32_t i = 0; i < count; ++i)
        s_Heard.names.push_back(renderers[i]->GetRendererName());
    std::sort(s_Heard.names.begin(), s_Heard.names.end());
}
void HearOtherKind(BaseRenderer* const*, int32_t, Camera&, const Matrix4x4f&)
{
    s_Heard.calls += 100;
}
void HearCasterLists(const dynamic_array<int32_t>* casters, const CullingList* lists)
{
    ++s_Heard.listCalls;
    for (int list = 0; list < kCullListCount; ++list)
    {
        s_Heard.listCasters += uint32_t(casters[list].size());
        // Every index names a record of the scene's list.
        for (int32_t index : casters[list])
            EXPECT_LT(uint32_t(index), lists[list].count);
    }
}
} // namespace

// A renderer kind that makes its geometry per camera must hear of its casters the camera does not
// see, or the map draws them with stale or no geometry.
TEST(ShadowCasterCulling, PreparingAMapTellsEachRegisteredKindOfItsCastersVisibleOrNot)
{
    CasterScene s;
    Light* sun = s.lights.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(45, 0, 0));
    sun->SetShadowType(1);
    s.Add("floor", Vector3f(0, -5, 20), Vector3f(40, 0.1f, 40));
    s.Add("pillar behind", Vector3f(0, 0, -20), Vector3f(1, 80, 1));
    CullResults results;
    Camera::CullForRender(*s.camera, results, 0);
    ShadowCasterCullRecord& record = OnlyRecord(results);

    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    s_Heard = HeardCasters();
    callbacks.rendererTypeShadowCasters[1].Register(&HearCasters);
    callbacks.rendererTypeShadowCasters[4].Register(&HearOtherKind); // no caster of that kind
    callbacks.shadowCasters.Register(&HearCasterLists);

    struct Case
    {
        const char* name;
        bool withCamera;
        int32_t kindCalls;
    };
    const Case cases[] = {
        {"the camera's map", true, 1},
        {"no camera named", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Heard = HeardCasters();
        ShadowMapInput input;
        input.light = sun->GetSharedLightData();
        input.receiverBounds.Encapsulate(Vector3f(-20, -5, 0));
        input.receiverBounds.Encapsulate(Vector3f(20, -5, 40));
        input.mapSize = 256;
        input.renderCamera = c.withCamera ? s.camera : nullptr;
        if (ShadowMapJobHeader* header = PrepareShadowMap(input, record, results))
            header->Release(kMemTempJobAlloc);
        EXPECT_EQ(c.kindCalls, s_Heard.calls);
        EXPECT_EQ(1, s_Heard.listCalls);
        EXPECT_EQ(2u, s_Heard.listCasters);
        if (c.withCamera)
        {
            EXPECT_EQ((std::vector<std::string>{"floor", "pillar behind"}), s_Heard.names);
            EXPECT_EQ(s.camera, s_Heard.camera);
            EXPECT_TRUE(sun->GetSharedLightData()->worldToLocal.CompareApproximately(s_Heard.worldToLight, 1e-6f));
        }
    }
    // A map with empty receivers prepares nothing and tells no one.
    s_Heard = HeardCasters();
    ShadowMapInput empty;
    empty.light = sun->GetSharedLightData();
    empty.mapSize = 256;
    empty.renderCamera = s.camera;
    EXPECT_EQ(nullptr, PrepareShadowMap(empty, record, results));
    EXPECT_EQ(0, s_Heard.calls + s_Heard.listCalls);

    callbacks.rendererTypeShadowCasters[1].Unregister(&HearCasters);
    callbacks.rendererTypeShadowCasters[4].Unregister(&HearOtherKind);
    callbacks.shadowCasters.Unregister(&HearCasterLists);
}

TEST(ShadowCasterCulling, TheFiltersDropWhatCannotOrMayNotCast)
{
    CasterScene s;
    Light* sun = s.lights.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(45, 0, 0));
    sun->SetShadowType(1);
    sun->SetCullingMask(~(1u << 6));
    float distances[32] = {};
    distances[4] = 10;
    s.camera->SetLayerCullDistances(distances);
    struct Case
    {
        const char* name;
        Vector3f position;
        uint32_t layer;
        uint32_t castingMode;
        int32_t lightmapIndex;
    } cases[] = {
        {"plain", Vector3f(0, 0, 20), 0, 1, -1},
        {"shadows only", Vector3f(2, 0, 20), 0, 3, -1},
        {"casting off", Vector3f(-2, 0, 20), 0, 0, -1},
        {"beyond its layer's distance", Vector3f(0, 0, 30), 4, 1, -1},
        {"within its layer's distance", Vector3f(0, 0, 8), 4, 1, -1},
        {"on a layer the light excludes", Vector3f(0, 2, 20), 6, 1, -1},
        {"lightmapped", Vector3f(0, -2, 20), 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        TestRenderer* r = s.Add(c.name, c.position, Vector3f(1, 1, 1), c.layer);
        r->SetShadowCastingMode(c.castingMode);
        r->SetLightmapIndexChecked(c.lightmapIndex, 0);
    }

    // A real-time light: a lightmapped renderer casts.
    {
        CullResults results;
        Camera::CullForRender(*s.camera, results, 0);
        EXPECT_EQ((std::vector<std::string>{"lightmapped", "plain", "shadows only", "within its layer's distance"}),
                  CasterScene::Casters(OnlyRecord(results)));
    }
    // A mixed baked light: lightmapped renderers already hold its shadow.
    sun->SetBakedIndex(0);
    sun->SetLightmapping(kLightmappingMixed);
    {
        CullResults results;
        Camera::CullForRender(*s.camera, results, 0);
        EXPECT_EQ((std::vector<std::string>{"plain", "shadows only", "within its layer's distance"}),
                  CasterScene::Casters(OnlyRecord(results)));
    }
    // Spherical layer distances: 0 is unlimited there too.
    s.camera->SetLayerCullSpherical(true);
    sun->SetBakedIndex(-1);
    {
        CullResults results;
        Camera::CullForRender(*s.camera, results, 0);
        EXPECT_EQ((std::vector<std::string>{"lightmapped", "plain", "shadows only", "within its layer's distance"}),
                  CasterScene::Casters(OnlyRecord(results)));
    }
}

TEST(ShadowCasterCulling, LocalLightsKeepOnlyCastersTheirLightReaches)
{
    struct Case
    {
        const char* name;
        int32_t type;
        Vector3f position, euler;
        std::vector<std::string> casters;
    } cases[] = {
        // A point light at (0, 0, 20), range 5: only boxes touching its sphere.
        {"point", kLightPoint, Vector3f(0, 0, 20), Vector3f(0, 0, 0), {"beside the light", "in front of the light"}},
        // A spot light at (0, 0, 10) looking along +z, range 20, cone 40 degrees.
        {"spot", kLightSpot, Vector3f(0, 0, 10), Vector3f(0, 0, 0), {"in front of the light", "in the cone"}},
    };
    QualityScope quality;
    ASSERT_NE(0, GetQualitySettingsPtr()->GetCurrent().shadows);
    for (const Case& c : cases)
    {
        CasterScene s;
        Light* light = s.lights.Add(c.type, c.position, c.euler);
        light->SetShadowType(1);
        light->SetRange(c.type == kLightPoint ? 5.0f : 20.0f);
        light->SetSpotAngle(40);
        s.Add("in front of the light", Vector3f(0, 0, 23));
        s.Add("beside the light", Vector3f(5, 0, 20));
        s.Add("in the cone", Vector3f(0, 0, 28));
        s.Add("outside the cone", Vector3f(6, 0, 14));
        s.Add("far away", Vector3f(0, 0, 45));
        CullResults results;
        Camera::CullForRender(*s.camera, results, 0);
        ASSERT_EQ(1u, results.shadowCasterRecords.size()) << c.name;
        std::vector<std::string> expected = c.casters;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, CasterScene::Casters(*results.shadowCasterRecords[0])) << c.name;
    }
}

TEST(ShadowCasterCulling, ManyRenderersSplitIntoBlocksKeepTheirOrder)
{
    CasterScene s;
    Light* sun = s.lights.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(45, 0, 0));
    sun->SetShadowType(1);
    // 5000 renderers: two blocks; every third one out of the light's reach (far to the side).
    for (int i = 0; i < 5000; ++i)
        s.Add("r", Vector3f(i % 3 == 0 ? 500.0f : float(i % 20) - 10.0f, 0, 10.0f + float(i % 30)));
    CullResults results;
    Camera::CullForRender(*s.camera, results, 0);
    ShadowCasterCullRecord& record = OnlyRecord(results);
    EXPECT_EQ(2u, record.blocks.size());
    EXPECT_EQ(3333u, record.GetCasterCount());
    const dynamic_array<int32_t>& list = record.casters[kCullListDynamic];
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_EQ(list.end(), std::adjacent_find(list.begin(), list.end()));
}

TEST(ShadowCullContext, StableFitSphereAndPlanesFollowTheCamera)
{
    CasterScene s;
    s.camera->SetFar(200);
    CullResults results;
    Camera::CullForRender(*s.camera, results, 0);
    ShadowCullContext context;
    SetupShadowCullContext(*s.camera, nullptr, -1, results.parameters, context);
    EXPECT_FLOAT_EQ(200, context.shadowDistance);
    EXPECT_FLOAT_EQ(1.0f, context.shadowDistanceOverFar);
    EXPECT_NEAR(1, context.viewDirection.z, 1e-5f);
    // The shadow far plane lies at the shadow distance, the camera's at its far plane.
    EXPECT_NEAR(context.baseDistance + 200, context.shadowFrustumPlanes[kPlaneFrustumFar].distance, 1e-3f);
    EXPECT_NEAR(context.baseDistance + 200, context.cameraFrustumPlanes[kPlaneFrustumFar].distance, 1e-3f);
    // Without a stable-fit quality level there is no sphere.
    if (!context.hasShadowSphere)
        EXPECT_FLOAT_EQ(1e15f, context.shadowSphereRadius);
    else
        EXPECT_LT(context.shadowSphereRadius, 200.0f);
}

// Shadows fade around the camera with the close fit, and around the stable fit's receiver sphere
// (moved along the view, smaller) with the stable fit, so they end where its cascades end.
TEST(ShadowCullContext, TheFadeCentreIsTheCameraOrTheStableFitsSphere)
{
    QualityScope quality;
    CasterScene s;
    s.camera->SetFar(100);
    struct Case
    {
        const char* name;
        int32_t projection;
        bool orthographic;
        float fov;
        float share; // of the shadow distance the centre moves ahead
    };
    const Case cases[] = {
        {"close fit", 0, false, 60, 0.0f},
        {"stable fit, 60 degrees", 1, false, 60, 0.4f * (1.0f - 60.0f / 180.0f)},
        {"stable fit, 150 degrees", 1, false, 150, 0.4f * (1.0f - 150.0f / 180.0f)},
        {"stable fit, orthographic", 1, true, 60, 0.4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        quality.quality->m_QualitySettings[size_t(quality.quality->GetCurrentIndex())].shadowProjection = c.projection;
        s.camera->SetOrthographic(c.orthographic);
        s.camera->SetFov(c.fov);
        const ShadowFadeCenter fade = GetShadowFadeCenter(*s.camera);
        const float d = s.camera->GetShadowDistance();
        EXPECT_FLOAT_EQ(d, fade.shadowDistance);
        // The camera sits at the origin looking along +z.
        EXPECT_NEAR(0.0f, fade.centerAndType.x, 1e-4f);
        EXPECT_NEAR(0.0f, fade.centerAndType.y, 1e-4f);
        EXPECT_NEAR(c.share * d, fade.centerAndType.z, 1e-3f);
        EXPECT_EQ(c.projection == 1 ? 1.0f : 0.0f, fade.centerAndType.w);
        EXPECT_NEAR((1.0f - c.share) * d, fade.fadeDistance, 1e-3f);
    }
}
