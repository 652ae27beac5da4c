// The sky meshes, the matrices that keep the sky behind the scene, which passes draw which mesh,
// and which sky material a camera draws (its own Skybox, else the scene's).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
TEST(SkyMeshes, TheCubeHasSixFacesOfTwoTrianglesFacingTheirAxes)
{
    static_assert(sizeof(SkyCubeVertex) == 24, "cube vertices are 24 bytes");
    SkyCubeVertex cube[kSkyCubeVertexCount];
    BuildSkyCubeVertices(cube);
    EXPECT_EQ(36, kSkyCubeVertexCount);
    // Face k lies on its axis: +Z, -Z, +X, -X, +Y, -Y.
    const struct
    {
        int axis;
        float value;
    } faces[6] = {{2, 1}, {2, -1}, {0, 1}, {0, -1}, {1, 1}, {1, -1}};
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 6; ++i)
        {
            const SkyCubeVertex& v = cube[face * 6 + i];
            const float p[3] = {v.x, v.y, v.z};
            EXPECT_EQ(faces[face].value, p[faces[face].axis]) << "face " << face << " vertex " << i;
            EXPECT_EQ(0xFFFFFFFFu, v.color);
        }
    // Face 0 as (A, B, C), (A, C, D) with A (-1, 1, 1) at (0, 1) and D (-1, -1, 1) at (0, 0).
    EXPECT_EQ(-1, cube[0].x);
    EXPECT_EQ(1, cube[0].y);
    EXPECT_EQ(0, cube[0].u);
    EXPECT_EQ(1, cube[0].v);
    EXPECT_EQ(1, cube[2].x);
    EXPECT_EQ(-1, cube[2].y);
    EXPECT_EQ(cube[0].x, cube[3].x);
    EXPECT_EQ(cube[2].y, cube[4].y);
    EXPECT_EQ(-1, cube[5].x);
    EXPECT_EQ(-1, cube[5].y);
    EXPECT_EQ(0, cube[5].u);
    EXPECT_EQ(0, cube[5].v);
}

TEST(SkyMeshes, TheSphereHolds1680UnitTrianglesFinerAtTheHorizon)
{
    static_assert(sizeof(SkySphereVertex) == 28, "sphere vertices are 28 bytes");
    const std::vector<SkySphereVertex> sphere = BuildSkySphereVertices();
    ASSERT_EQ(5040u, sphere.size());
    EXPECT_EQ(141120u, sphere.size() * sizeof(SkySphereVertex));
    for (const SkySphereVertex& v : sphere)
    {
        ASSERT_NEAR(1.0f, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1e-5f);
        ASSERT_EQ(0xFFFFFFFFu, v.color);
        ASSERT_TRUE(v.u == v.x && v.v == v.y && v.w == v.z);
    }
    // The horizon rounds leave the triangles near the horizon smaller than those overhead.
    auto area = [&](size_t t) {
        const SkySphereVertex &a = sphere[t * 3], &b = sphere[t * 3 + 1], &c = sphere[t * 3 + 2];
        const Vector3f ab(b.x - a.x, b.y - a.y, b.z - a.z), ac(c.x - a.x, c.y - a.y, c.z - a.z);
        return Magnitude(Cross(ab, ac)) * 0.5f;
    };
    float horizon = 1e9f, overhead = 1e9f;
    for (size_t t = 0; t < sphere.size() / 3; ++t)
    {
        const float y = std::fabs(sphere[t * 3].y + sphere[t * 3 + 1].y + sphere[t * 3 + 2].y) / 3.0f;
        float& smallest = y < 0.2f ? horizon : (y > 0.8f ? overhead : horizon);
        if (y < 0.2f || y > 0.8f)
            smallest = std::min(smallest, area(t));
    }
    EXPECT_LT(horizon * 2.0f, overhead);
}

TEST(SkyboxMatrices, ThePerspectiveSkyIsScaledToTenFarPlanesAndEndsInsideTheFarPlane)
{
    Camera* camera = nullptr;
    GameObject* go = MakeCameraObject("eye", &camera);
    static_cast<Transform*>(go->GetTransformComponent())->SetPosition(Vector3f(1, 2, 3));
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    camera->SetAspect(1.0f);

    const SkyboxMatrices m = CalculateSkyboxMatrices(*camera, false);
    EXPECT_FLOAT_EQ(0.003f, m.nearPlane);
    EXPECT_TRUE(m.setProjection);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FLOAT_EQ(10000.0f, m.world.Get(axis, axis)) << axis;
    EXPECT_FLOAT_EQ(1.0f, m.world.Get(0, 3));
    EXPECT_FLOAT_EQ(2.0f, m.world.Get(1, 3));
    EXPECT_FLOAT_EQ(3.0f, m.world.Get(2, 3));
    EXPECT_FLOAT_EQ(-0.99999899f, m.projection.Get(2, 2));
    EXPECT_FLOAT_EQ(-1.0f, m.projection.Get(3, 2));
    EXPECT_FLOAT_EQ(-1.999999f * 0.003f, m.projection.Get(2, 3));
    // The field of view is the camera's.
    EXPECT_FLOAT_EQ(camera->GetProjectionMatrix().Get(1, 1), m.projection.Get(1, 1));
    // Any point of the sky sphere lands inside the depth range.
    Matrix4x4f view = camera->GetWorldToCameraMatrix(), viewProjection, mvp;
    MultiplyMatrices4x4(m.projection, view, viewProjection);
    MultiplyMatrices4x4(viewProjection, m.world, mvp);
    for (const Vector3f& p : {Vector3f(0, 0, 1), Vector3f(0.6f, 0.1f, 0.79f), Vector3f(0, 0.4f, 0.916f)})
    {
        const float z = mvp.Get(2, 0) * p.x + mvp.Get(2, 1) * p.y + mvp.Get(2, 2) * p.z + mvp.Get(2, 3);
        const float w = mvp.Get(3, 0) * p.x + mvp.Get(3, 1) * p.y + mvp.Get(3, 2) * p.z + mvp.Get(3, 3);
        EXPECT_GT(w, 0.0f);
        EXPECT_LT(z / w, 1.0f);
        EXPECT_GT(z / w, 0.99f);
    }

    // Orthographic cameras draw the sky with the identity projection; the stereo case keeps the
    // device's projection and a smaller sphere.
    camera->SetOrthographic(true);
    const SkyboxMatrices ortho = CalculateSkyboxMatrices(*camera, false);
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(identity.GetPtr()[i], ortho.projection.GetPtr()[i]) << i;
    const SkyboxMatrices stereo = CalculateSkyboxMatrices(*camera, true);
    EXPECT_FALSE(stereo.setProjection);
    EXPECT_FLOAT_EQ(1000.0f * 0.99f * 0.57735026f, stereo.world.Get(0, 0));
    DestroyObject(go);
}

// A sub-shader of passes given as (kind, light mode).
struct PassList
{
    explicit PassList(std::initializer_list<std::pair<int32_t, int32_t>> passes)
    {
        for (const auto& p : passes)
        {
            auto* pass = new Velmar::Pass(p.first);
            pass->lightMode = p.second;
            subShader.AddPass(pass);
        }
    }
    Velmar::SubShader subShader;
};

TEST(SkyboxPasses, SixUnlitPassesDrawTheCubeFacesAndOthersTheSphereForAcceptedPasses)
{
    using namespace Velmar;
    const std::pair<int32_t, int32_t> unlit = {kPassNormal, kLightModeAlways};
    struct Case
    {
        const char* what;
        PassList* passes;
        std::string expected; // "c<k>" a cube face, "s<k>" the sphere with pass k
    };
    PassList six{unlit, unlit, unlit, unlit, unlit, unlit};
    PassList sixLit{unlit, unlit, {kPassNormal, kLightModeVertex}, unlit, unlit, unlit};
    PassList one{unlit};
    PassList mixed{{kPassGrab, kLightModeAlways},         {kPassNormal, kLightModeForwardBase},
                   {kPassNormal, kLightModeForwardAdd},   {kPassNormal, kLightModeVertex},
                   {kPassNormal, kLightModeShadowCaster}, {kPassUse, kLightModeAlways},
                   {kPassNormal, kLightModeAlways}};
    const Case cases[] = {
        {"six unlit passes", &six, "c0 c1 c2 c3 c4 c5"},
        {"six passes, one lit", &sixLit, "s0 s1 s2 s3 s4 s5"},
        {"one pass", &one, "s0"},
        {"grab, other kinds and unaccepted light modes", &mixed, "s1 s3 s6"},
    };
    for (const Case& c : cases)
    {
        std::string drawn;
        for (const SkyboxDraw& d : ChooseSkyboxDraws(c.passes->subShader))
            drawn += (drawn.empty() ? "" : " ") + std::string(d.cubeFace ? "c" : "s") + std::to_string(d.pass);
        EXPECT_EQ(c.expected, drawn) << c.what;
    }
}

TEST(SkyboxChoice, TheCameraDrawsItsOwnEnabledResolvingSkyElseTheScenes)
{
    SceneSettingsScope scene;
    Material* sceneSky = Material::CreateEmpty(4, kMemBaseObject);
    Material* ownSky = Material::CreateEmpty(4, kMemBaseObject);
    Material* goneSky = Material::CreateEmpty(4, kMemBaseObject);
    Camera* camera = nullptr;
    GameObject* go = MakeCameraObject("eye", &camera);
    EXPECT_EQ(nullptr, camera->GetSkyboxMaterial()) << "no sky anywhere";
    scene.settings->SetSkyboxMaterial(sceneSky);
    EXPECT_EQ(sceneSky, camera->GetSkyboxMaterial()) << "no Skybox component";

    auto* skybox = static_cast<Skybox*>(AddComponentOfClass(*go, 45));
    ASSERT_NE(nullptr, skybox);
    EXPECT_TRUE(skybox->GetEnabled());
    EXPECT_EQ(nullptr, skybox->GetMaterial());
    EXPECT_EQ(sceneSky, camera->GetSkyboxMaterial()) << "a Skybox without material";
    skybox->SetMaterial(ownSky);
    EXPECT_EQ(ownSky, camera->GetSkyboxMaterial()) << "an enabled Skybox";
    skybox->SetEnabled(false);
    EXPECT_EQ(sceneSky, camera->GetSkyboxMaterial()) << "a disabled Skybox";
    skybox->SetEnabled(true);
    skybox->SetMaterial(goneSky);
    Object::Destroy(goneSky);
    EXPECT_EQ(nullptr, skybox->GetMaterial());
    EXPECT_EQ(sceneSky, camera->GetSkyboxMaterial()) << "a Skybox whose material no longer resolves";
    skybox->SetMaterial(nullptr);
    scene.settings->SetSkyboxMaterial(nullptr);
    EXPECT_EQ(nullptr, camera->GetSkyboxMaterial());

    DestroyObject(go);
    Object::Destroy(sceneSky);
    Object::Destroy(ownSky);
}

TEST(SkyboxChoice, ASkyboxCameraWithASkyClearsDepthAndStencilOnlyAndDrawsNothingWithoutADeviceSky)
{
    ScreenScope screen;
    ClearRecordingDevice device;
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    SceneSettingsScope scene;
    Material* sky = Material::CreateEmpty(4, kMemBaseObject);
    scene.settings->SetSkyboxMaterial(sky);
    Camera* camera = nullptr;
    GameObject* go = MakeCameraObject("eye", &camera);
    camera->SetClearFlags(Camera::kClearSkybox);
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    Camera::Clear(*camera, false);
    ASSERT_EQ(1u, device.clears.size());
    EXPECT_EQ(6u, device.clears[0].flags);
    for (float c : device.clears[0].color)
        EXPECT_EQ(0.0f, c);
    // Without a shader of its own the material draws with the default shader, which this test
    // environment does not have: the sky step draws nothing and leaves the matrices as they were.
    Matrix4x4f world;
    world.SetTranslate(Vector3f(4, 5, 6));
    device.SetWorldMatrix(world);
    Camera::DrawSkybox(*camera);
    EXPECT_FLOAT_EQ(4.0f, device.GetWorldMatrix().Get(0, 3));
    DestroyObject(go);
    Object::Destroy(sky);
    SetGfxDevice(previous);
}

TEST(SkyboxStoredForm, TheMaterialReferenceFollowsTheBehaviourAndSurvivesAWriteAndRead)
{
    GameObject* go = CreateGameObjectWithTransform("eye");
    auto* skybox = static_cast<Skybox*>(AddComponentOfClass(*go, 45));
    ASSERT_NE(nullptr, skybox);
    EXPECT_STREQ("Skybox", skybox->GetClassName());
    const TypeTree tree = TreeOf(*skybox);
    std::vector<std::string> fields;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
        if (tree.GetNode(i).m_Level == 1)
            fields.push_back(std::string(tree.GetString(tree.GetNode(i).m_TypeStrOffset)) + " " +
                             tree.GetString(tree.GetNode(i).m_NameStrOffset));
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ("PPtr<Material> m_CustomSkybox", fields.back());
    EXPECT_EQ("UInt8 m_Enabled", fields[fields.size() - 2]);

    Material* sky = Material::CreateEmpty(4, kMemBaseObject);
    skybox->SetMaterial(sky);
    const std::vector<uint8_t> bytes = WriteBytes(*skybox);
    skybox->SetMaterial(nullptr);
    ASSERT_TRUE(ReadBytes(*skybox, bytes, false));
    EXPECT_EQ(sky, skybox->GetMaterial());
    DestroyObject(go);
    Object::Destroy(sky);
}
} // namespace
