// The water reflection: the shader level and strength set every frame, what stops a frame, the
// mirrored camera (depth, layers, settings and sky copied from the mirrored camera), the reflection
// and oblique projection matrices, and the shared texture's life across water objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "Game/Cameras/Effects/ReflectionCameraHelper.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/QualitySettings.h"
#include "ScriptAPI/QualitySettings.h"
#include "Game/Cameras/Effects/ReflectiveWater.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Skybox.h"
#include "ScriptAPI/Transform.h"

namespace
{
using Game::ReflectiveWater;
using QuellinEngine::Camera;
using QuellinEngine::CameraClearFlags;
using QuellinEngine::GameObject;
using QuellinEngine::Material;
using QuellinEngine::Matrix4x4;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using scriptrt::Ref;

class WaterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The recording device claims no render-texture formats; the mirror needs the default one.
        m_MirrorFormatBefore = GetGraphicsCaps().supportsRenderTextureFormat[0];
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        const std::vector<TestProperty> properties = {{"_ReflectionStrength", kSerializedPropertyFloat, {0}},
                                                      {"_ReflectionTex", kSerializedPropertyTexture, {}, "black"}};
        shader = MakeShader(ShaderForm("Quellin/Game/Water", properties));
        scriptShader = QuellinEngine::Shader::Find("Quellin/Game/Water"_s);
        ASSERT_NE(scriptShader, nullptr);
        objects = System::Collections::Generic::List<Ref<GameObject>>::New();
        eye = Make("Eye", Vector3{0, 5, -10});
        eye->get_transform()->set_eulerAngles(Vector3{20, 30, 0});
        source = eye->AddComponent<Camera>();
        source->set_depth(3);
        source->set_fieldOfView(50);
        source->set_aspect(1.5f);
    }
    void TearDown() override
    {
        for (int32_t i = objects->get_Count() - 1; i >= 0; --i)
            if (objects->get_Item(i) != nullptr)
                QuellinEngine::Object::DestroyImmediate(objects->get_Item(i));
        objects = nullptr;
        source = nullptr;
        eye = nullptr;
        scriptShader = nullptr;
        if (ReflectiveWater::S().reflectionTexture != nullptr)
            QuellinEngine::Object::DestroyImmediate(ReflectiveWater::S().reflectionTexture);
        ReflectiveWater::S().reflectionTexture = nullptr;
        ReflectiveWater::S().instance = nullptr;
        ::Object::Destroy(shader);
        GetGraphicsCaps().supportsRenderTextureFormat[0] = m_MirrorFormatBefore;
    }

    Ref<GameObject> Make(const char* name, Vector3 at = {})
    {
        Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
        object->get_transform()->set_position(at);
        objects->Add(object);
        return object;
    }
    // A water object at height `y` with its own material and the eye as its source camera.
    Ref<ReflectiveWater> Water(float y = 0)
    {
        Ref<ReflectiveWater> water = Make("Water", Vector3{0, y, 0})->AddComponent<ReflectiveWater>();
        water->material = Material::New(scriptShader);
        water->sourceCamera = source;
        return water;
    }
    int32_t ShaderLod() const { return shader->GetRuntimeShader()->lod; }
    void Keep(const Ref<ReflectiveWater>& water)
    {
        if (water->reflectionCamera != nullptr)
            objects->Add(water->reflectionCamera->get_gameObject());
    }

    using String = System::String;
    bool m_MirrorFormatBefore = false;
    ShaderDeviceScope device;
    ::Shader* shader = nullptr;
    // Static, so the collector sees them.
    static inline Ref<QuellinEngine::Shader> scriptShader;
    static inline Ref<System::Collections::Generic::List<Ref<GameObject>>> objects;
    static inline Ref<GameObject> eye;
    static inline Ref<Camera> source;
};

TEST_F(WaterTest, StrengthIsClampedAndPicksTheShaderLevelEveryFrame)
{
    struct Case
    {
        float strength;
        bool reflection;
        float stored;
        int32_t level;
    };
    for (const Case& c : {Case{1.5f, true, 1.0f, 200}, Case{1.5f, false, 1.0f, 100}, Case{0.5f, true, 0.5f, 250},
                          Case{0.5f, false, 0.5f, 150}, Case{-2.0f, false, 0.0f, 150}})
    {
        SCOPED_TRACE(testing::Message() << c.strength << (c.reflection ? " on" : " off"));
        Ref<ReflectiveWater> water = Water();
        water->strength = c.strength;
        water->reflectionEnabled = c.reflection;
        water->UpdateReflection();
        Keep(water);
        EXPECT_EQ(water->strength, c.stored);
        EXPECT_EQ(ShaderLod(), c.level);
        EXPECT_EQ(ReflectiveWater::ShaderLevel(c.reflection, c.stored), c.level);
        EXPECT_EQ(water->material->GetFloat(ReflectiveWater::StrengthName()), c.stored);
        EXPECT_EQ(water->reflectionCamera != nullptr, c.reflection) << "no camera while the reflection is off";
    }
}

TEST_F(WaterTest, ADeviceThatCannotRenderIntoTheMirrorFormatGetsNoMirror)
{
    GetGraphicsCaps().supportsRenderTextureFormat[0] = false;
    Ref<ReflectiveWater> water = Water();
    water->reflectionEnabled = true;
    for (int frame = 0; frame < 3; ++frame)
        water->UpdateReflection();
    Keep(water);
    EXPECT_EQ(water->reflectionCamera, nullptr);
    EXPECT_EQ(ReflectiveWater::S().reflectionTexture, nullptr);
}

TEST_F(WaterTest, AFrameWithoutMaterialOrCameraMakesNothing)
{
    Ref<ReflectiveWater> bare = Water();
    bare->material = nullptr;
    bare->strength = 3;
    bare->UpdateReflection();
    EXPECT_EQ(bare->strength, 1.0f);
    EXPECT_EQ(bare->reflectionCamera, nullptr);
    EXPECT_EQ(ReflectiveWater::S().reflectionTexture, nullptr);

    // No source camera and no main camera: the frame stops after the level and the strength.
    Ref<ReflectiveWater> blind = Water();
    blind->sourceCamera = nullptr;
    blind->strength = 0.5f;
    blind->UpdateReflection();
    EXPECT_EQ(ShaderLod(), 250);
    EXPECT_EQ(blind->reflectionCamera, nullptr);
    EXPECT_EQ(ReflectiveWater::S().reflectionTexture, nullptr);
}

TEST_F(WaterTest, TheMirroredCameraRendersFirstWithoutLayerFourAndWithTheMirroredView)
{
    struct Case
    {
        int32_t layers, culled;
    };
    for (const Case& c : {Case{-1, ~(1 << 4)}, Case{1 << 4, 0}, Case{(1 << 4) | 1 | (1 << 9), 1 | (1 << 9)}})
    {
        Ref<ReflectiveWater> water = Water(2);
        water->reflectLayers.m_Mask = c.layers;
        water->UpdateReflection();
        Keep(water);
        Ref<Camera> mirror = water->reflectionCamera;
        ASSERT_NE(mirror, nullptr);
        EXPECT_EQ(mirror->get_cullingMask(), c.culled) << c.layers;
        EXPECT_EQ(mirror->get_depth(), 2.0f);
        EXPECT_EQ(mirror->get_fieldOfView(), 50.0f);
        EXPECT_FLOAT_EQ(mirror->get_aspect(), 1.5f);
        EXPECT_TRUE(mirror->get_enabled());
        EXPECT_NE(mirror->GetComponent<Game::ReflectionCameraHelper>(), nullptr);
        // The view mirrors the world in y = 2 (pushed down by the clip offset) before the eye sees it.
        const Matrix4x4 expected =
            source->get_worldToCameraMatrix() * ReflectiveWater::ReflectionMatrix(Vector4{0, 1, 0, -2.1f});
        const Matrix4x4 view = mirror->get_worldToCameraMatrix();
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_NEAR(view.get_Item(i), expected.get_Item(i), 1e-4f) << i;
        EXPECT_EQ(water->material->GetTexture(ReflectiveWater::ReflectionTextureName()).get(),
                  ReflectiveWater::S().reflectionTexture.get());
    }
}

TEST_F(WaterTest, TheSkyIsCopiedOnlyForSkyboxClears)
{
    Ref<Material> sky = Material::New(scriptShader);
    struct Case
    {
        const char* what;
        CameraClearFlags flags;
        bool sourceSky, skyMaterial;
        bool mirrorSkyEnabled;
        bool mirrorTakesMaterial;
    };
    for (const Case& c : {Case{"sky with material", CameraClearFlags(1), true, true, true, true},
                          Case{"sky without material", CameraClearFlags(1), true, false, false, false},
                          Case{"no sky", CameraClearFlags(1), false, false, false, false},
                          Case{"solid colour: untouched", CameraClearFlags(2), true, true, true, false}})
    {
        SCOPED_TRACE(c.what);
        Ref<Camera> from = Make("From")->AddComponent<Camera>();
        from->set_clearFlags(c.flags);
        from->set_backgroundColor(QuellinEngine::Color(0.1f, 0.2f, 0.3f, 1));
        from->set_farClipPlane(700);
        if (c.sourceSky)
        {
            Ref<QuellinEngine::Skybox> s = from->get_gameObject()->AddComponent<QuellinEngine::Skybox>();
            if (c.skyMaterial)
                s->set_material(sky);
        }
        Ref<Camera> to = Make("To")->AddComponent<Camera>();
        Ref<QuellinEngine::Skybox> toSky = to->get_gameObject()->AddComponent<QuellinEngine::Skybox>();
        toSky->set_enabled(true); // the state a non-sky clear leaves alone
        ReflectiveWater::CopyCameraSettings(from, to);
        EXPECT_EQ(to->get_clearFlags(), c.flags);
        EXPECT_EQ(to->get_backgroundColor(), QuellinEngine::Color(0.1f, 0.2f, 0.3f, 1));
        EXPECT_EQ(to->get_farClipPlane(), 700.0f);
        EXPECT_EQ(toSky->get_enabled(), c.mirrorSkyEnabled);
        EXPECT_EQ(toSky->get_material() == sky, c.mirrorTakesMaterial);
    }
    ReflectiveWater::CopyCameraSettings(source, nullptr); // no destination: nothing
}

TEST_F(WaterTest, ReflectionMatrixMirrorsInThePlane)
{
    const Matrix4x4 ground = ReflectiveWater::ReflectionMatrix(Vector4{0, 1, 0, 0});
    const Vector3 p = ground.MultiplyPoint(Vector3{1, 2, 3});
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, -2);
    EXPECT_FLOAT_EQ(p.z, 3);
    // The plane x = 4 (normal +x, d = -4) sends x to 8 - x; twice is no change.
    const Matrix4x4 wall = ReflectiveWater::ReflectionMatrix(Vector4{1, 0, 0, -4});
    const Vector3 q = wall.MultiplyPoint(Vector3{1, 2, 3});
    EXPECT_FLOAT_EQ(q.x, 7);
    EXPECT_FLOAT_EQ(q.y, 2);
    const Vector3 back = wall.MultiplyPoint(q);
    EXPECT_FLOAT_EQ(back.x, 1);
}

TEST_F(WaterTest, TheObliqueProjectionPutsTheNearPlaneOnTheClipPlane)
{
    const Matrix4x4 perspective = source->get_projectionMatrix();
    const float length = std::sqrt(0.3f * 0.3f + 1.0f);
    const Vector4 clip{0, 0.3f / length, 1.0f / length, 6.0f / length}; // z = -6 - 0.3 y, camera space
    Matrix4x4 oblique = perspective;
    ReflectiveWater::MakeObliqueProjection(oblique, clip);
    for (const Vector3& onPlane : {Vector3{0, 0, -6}, Vector3{2, 1, -6.3f}, Vector3{-3, -2, -5.4f}})
    {
        const Vector4 h = oblique * Vector4{onPlane.x, onPlane.y, onPlane.z, 1};
        EXPECT_NEAR(h.z / h.w, -1.0f, 1e-4f) << onPlane.x << "," << onPlane.y;
    }
    // Only the third row changes.
    for (int32_t column = 0; column < 4; ++column)
    {
        EXPECT_EQ(oblique.get_Item(0, column), perspective.get_Item(0, column));
        EXPECT_EQ(oblique.get_Item(3, column), perspective.get_Item(3, column));
    }
    EXPECT_EQ(ReflectiveWater::Sign(-0.5f), -1.0f);
    EXPECT_EQ(ReflectiveWater::Sign(0.0f), 0.0f);
    EXPECT_EQ(ReflectiveWater::Sign(3.0f), 1.0f);
}

TEST_F(WaterTest, TheTextureIsSharedAndMadeAgainAfterADisable)
{
    Ref<ReflectiveWater> first = Water();
    Ref<ReflectiveWater> second = Water(-1);
    first->UpdateReflection();
    second->UpdateReflection();
    Keep(first);
    Keep(second);
    Ref<QuellinEngine::RenderTexture> shared = ReflectiveWater::S().reflectionTexture;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->get_width(), 512);
    EXPECT_EQ(second->material->GetTexture(ReflectiveWater::ReflectionTextureName()).get(), shared.get());
    EXPECT_NE(first->reflectionCamera.get(), second->reflectionCamera.get()) << "one camera per water";

    Ref<GameObject> firstCamera = first->reflectionCamera->get_gameObject();
    first->set_enabled(false);
    EXPECT_EQ(ReflectiveWater::S().reflectionTexture, nullptr);
    EXPECT_TRUE(shared == nullptr) << "destroyed at once";
    EXPECT_TRUE(firstCamera == nullptr);
    EXPECT_EQ(first->reflectionCamera, nullptr);

    second->UpdateReflection();
    ASSERT_NE(ReflectiveWater::S().reflectionTexture, nullptr);
    first->set_enabled(true);
    first->UpdateReflection();
    Keep(first);
    EXPECT_NE(first->reflectionCamera, nullptr) << "made again";
    EXPECT_EQ(first->material->GetTexture(ReflectiveWater::ReflectionTextureName()).get(),
              ReflectiveWater::S().reflectionTexture.get());
}

// The mirror draws no shadows: from its cull to the end of its render the level's shadow distance
// is 0, then the main camera has it back; a cull whose render never came gives it back first.
TEST_F(WaterTest, TheMirrorIsDrawnWithoutShadows)
{
    using QuellinEngine::QualitySettings;
    auto* quality = static_cast<::QualitySettings*>(
        ::Object::Produce(TypeOf<::QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->ResetToDefaults();
    ::QualitySettings* previous = GetQualitySettingsPtr();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    QualitySettings::set_shadowDistance(1234.0f);
    ASSERT_EQ(QualitySettings::get_shadowDistance(), 1234.0f);
    Ref<ReflectiveWater> water = Water();
    water->UpdateReflection();
    Keep(water);
    Ref<Game::ReflectionCameraHelper> helper = water->reflectionCamera->GetComponent<Game::ReflectionCameraHelper>();
    helper->OnPreCull();
    EXPECT_EQ(QualitySettings::get_shadowDistance(), 0.0f);
    helper->OnPreRender();
    EXPECT_EQ(QualitySettings::get_shadowDistance(), 0.0f);
    helper->OnPostRender();
    EXPECT_EQ(QualitySettings::get_shadowDistance(), 1234.0f);
    helper->OnPostRender();
    EXPECT_EQ(QualitySettings::get_shadowDistance(), 1234.0f) << "nothing held, nothing given back";
    helper->OnPreCull();
    helper->OnPreCull();
    EXPECT_EQ(QualitySettings::get_shadowDistance(), 0.0f);
    helper->OnPostRender();
    EXPECT_EQ(QualitySettings::get_shadowDistance(), 1234.0f);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, previous);
    ::Object::Destroy(quality);
}

TEST_F(WaterTest, TheHelperPointsItsCameraAtTheSharedTextureBeforeEachCull)
{
    Ref<ReflectiveWater> water = Water();
    water->UpdateReflection();
    Keep(water);
    Ref<Game::ReflectionCameraHelper> helper = water->reflectionCamera->GetComponent<Game::ReflectionCameraHelper>();
    helper->OnPreCull();
    EXPECT_EQ(water->reflectionCamera->get_targetTexture().get(), ReflectiveWater::S().reflectionTexture.get());
    // After a disable the texture is gone and the next cull points the camera at the new one.
    Ref<QuellinEngine::RenderTexture> old = ReflectiveWater::S().reflectionTexture;
    ReflectiveWater::S().reflectionTexture = nullptr;
    helper->OnPreCull();
    EXPECT_EQ(water->reflectionCamera->get_targetTexture(), nullptr);
    QuellinEngine::Object::DestroyImmediate(old);
}
} // namespace

TEST_F(WaterTest, TheMirrorFollowsTheSourcesHeadingAndRollEveryFrame)
{
    Ref<ReflectiveWater> water = Water(1);
    Ref<GameObject> otherEye = Make("Other eye", Vector3{4, 3, -6});
    otherEye->get_transform()->set_eulerAngles(Vector3{-15, 200, 30});
    Ref<Camera> other = otherEye->AddComponent<Camera>();
    // Each frame's source camera and turn; the same turn twice, a new one, back to an old one, and
    // another camera whose rotation is the one last seen on the first.
    struct Frame
    {
        Ref<Camera> camera;
        Vector3 euler;
        bool disableBefore;
    };
    const Frame frames[] = {
        {source, {20, 30, 0}, false}, {source, {20, 30, 0}, false},   {source, {5, -70, 12}, false},
        {source, {20, 30, 0}, false}, {other, {-15, 200, 30}, false}, {source, {-15, 200, 30}, false},
        {source, {40, 10, -5}, true},
    };
    for (size_t i = 0; i < std::size(frames); ++i)
    {
        const Frame& f = frames[i];
        if (f.disableBefore)
            water->OnDisable(); // the next frame makes a new mirrored camera
        water->sourceCamera = f.camera;
        Ref<QuellinEngine::Transform> from = f.camera->get_transform();
        from->set_eulerAngles(f.euler);
        from->set_position(Vector3{float(i), 4, -8});
        water->UpdateReflection();
        Keep(water);
        ASSERT_NE(water->reflectionCamera, nullptr);
        const Vector3 e = from->get_eulerAngles();
        const QuellinEngine::Quaternion expected = QuellinEngine::Quaternion::Euler(Vector3{0, e.y, e.z});
        Ref<QuellinEngine::Transform> mirror = water->reflectionCamera->get_transform();
        const QuellinEngine::Quaternion turn = mirror->get_rotation();
        EXPECT_NEAR(turn.x, expected.x, 1e-6f) << "frame " << i;
        EXPECT_NEAR(turn.y, expected.y, 1e-6f) << "frame " << i;
        EXPECT_NEAR(turn.z, expected.z, 1e-6f) << "frame " << i;
        EXPECT_NEAR(turn.w, expected.w, 1e-6f) << "frame " << i;
        const Vector3 at = mirror->get_position();
        EXPECT_EQ(at.x, float(i)) << "frame " << i;
        // The view mirrors the current source camera.
        const Matrix4x4 view = water->reflectionCamera->get_worldToCameraMatrix();
        const Matrix4x4 mirrored =
            f.camera->get_worldToCameraMatrix() * ReflectiveWater::ReflectionMatrix(Vector4{0, 1, 0, -1.1f});
        for (int32_t k = 0; k < 16; ++k)
            EXPECT_NEAR(view.get_Item(k), mirrored.get_Item(k), 1e-4f) << "frame " << i << " item " << k;
    }
}

namespace
{
// The frame's matrices as the step would make them with nothing kept from earlier frames.
struct DirectFrame
{
    Matrix4x4 view, projection, textureProjection;
};

DirectFrame DirectMatrices(const Ref<ReflectiveWater>& water, const Ref<Camera>& source)
{
    Ref<QuellinEngine::Transform> t = water->get_transform();
    const Vector3 pos = t->get_position();
    const Vector3 n = t->get_up();
    const Matrix4x4 reflection =
        ReflectiveWater::ReflectionMatrix(Vector4{n.x, n.y, n.z, -Vector3::Dot(n, pos) - water->clipPlaneOffset});
    const Matrix4x4 sourceView = source->get_worldToCameraMatrix();
    const Matrix4x4 sourceProjection = source->get_projectionMatrix();
    DirectFrame out;
    out.view = sourceView * reflection;
    out.projection = sourceProjection;
    ReflectiveWater::MakeObliqueProjection(out.projection, water->CameraSpacePlane(out.view, pos, n, 1.0f));
    const Vector3 s = t->get_lossyScale();
    out.textureProjection = Matrix4x4::TRS(Vector3{0.5f, 0.5f, 0.5f}, QuellinEngine::Quaternion::get_identity(),
                                           Vector3{0.5f, 0.5f, 0.5f}) *
                            sourceProjection * sourceView *
                            Matrix4x4::Scale(Vector3{1.0f / s.x, 1.0f / s.y, 1.0f / s.z});
    return out;
}

void ExpectSameBits(const Matrix4x4& actual, const Matrix4x4& expected, const char* what, size_t frame)
{
    for (int32_t k = 0; k < 16; ++k)
    {
        const float a = actual.get_Item(k), e = expected.get_Item(k);
        EXPECT_EQ(std::memcmp(&a, &e, sizeof(a)), 0)
            << what << ", frame " << frame << ", item " << k << ": " << a << " against " << e;
    }
}
// The scene names the flat camera. A flat build mirrors it, switched off or not, and so does a VR
// build while it still draws; a VR build whose scene camera is off mirrors the main camera (the
// rig's head; the battle's VR run shows it), and with no main camera keeps the scene's (this test
// program has no tags, so no camera is the main one here).
TEST_F(WaterTest, AVrBuildMirrorsTheMainCameraOnlyWhileTheSceneCameraIsOff)
{
    const struct
    {
        const char* name;
        bool vr, sourceOn;
    } cases[] = {{"flat, scene camera on", false, true},
                 {"flat, scene camera off", false, false},
                 {"VR, scene camera on", true, true},
                 {"VR, scene camera off, no main camera", true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Game::ScopedVrForm form(c.vr);
        eye->SetActive(c.sourceOn);
        Ref<ReflectiveWater> water = Water();
        EXPECT_EQ(water->MirroredCamera(), source);
        QuellinEngine::Object::DestroyImmediate(water->get_gameObject());
    }
    eye->SetActive(true);
}

} // namespace

TEST_F(WaterTest, EachFrameMakesTheMatricesOfItsOwnProjectionBitForBit)
{
    Ref<ReflectiveWater> water = Water(0.5f);
    water->get_transform()->set_localScale(Vector3{30, 1, 20});
    Ref<Camera> other = Make("Other eye", Vector3{-3, 8, 4})->AddComponent<Camera>();
    // Frames that keep the source's projection, change each of its inputs, go back to an earlier
    // one, switch camera, and set one outright (a jittered matrix the settings would not give).
    struct Frame
    {
        const char* what;
        void (*change)(const Ref<Camera>& source, const Ref<Camera>& other);
        bool useOther;
    };
    const Frame frames[] = {
        {"first", [](const Ref<Camera>&, const Ref<Camera>&) {}, false},
        {"unchanged", [](const Ref<Camera>&, const Ref<Camera>&) {}, false},
        {"field of view", [](const Ref<Camera>& s, const Ref<Camera>&) { s->set_fieldOfView(70); }, false},
        {"aspect", [](const Ref<Camera>& s, const Ref<Camera>&) { s->set_aspect(2.0f); }, false},
        {"near and far",
         [](const Ref<Camera>& s, const Ref<Camera>&) {
             s->set_nearClipPlane(0.5f);
             s->set_farClipPlane(300);
         },
         false},
        {"back to the first",
         [](const Ref<Camera>& s, const Ref<Camera>&) {
             s->set_fieldOfView(50);
             s->set_aspect(1.5f);
             s->set_nearClipPlane(0.3f);
             s->set_farClipPlane(1000);
         },
         false},
        {"orthographic",
         [](const Ref<Camera>& s, const Ref<Camera>&) {
             s->set_orthographic(true);
             s->set_orthographicSize(12);
         },
         false},
        {"moved, same projection",
         [](const Ref<Camera>& s, const Ref<Camera>&) {
             s->get_transform()->set_position(Vector3{2, 9, -14});
         },
         false},
        {"another camera", [](const Ref<Camera>&, const Ref<Camera>& o) { o->set_fieldOfView(35); }, true},
        {"set outright",
         [](const Ref<Camera>&, const Ref<Camera>& o) {
             Matrix4x4 jittered = o->get_projectionMatrix();
             jittered.m02 = 0.01f;
             o->set_projectionMatrix(jittered);
         },
         true},
        {"back to the first camera", [](const Ref<Camera>& s, const Ref<Camera>&) { s->set_orthographic(false); },
         false},
    };
    for (size_t i = 0; i < std::size(frames); ++i)
    {
        SCOPED_TRACE(frames[i].what);
        frames[i].change(source, other);
        const Ref<Camera> from = frames[i].useOther ? other : source;
        water->sourceCamera = from;
        water->UpdateReflection();
        Keep(water);
        ASSERT_NE(water->reflectionCamera, nullptr);
        const DirectFrame expected = DirectMatrices(water, from);
        ExpectSameBits(water->reflectionCamera->get_worldToCameraMatrix(), expected.view, "view", i);
        ExpectSameBits(water->reflectionCamera->get_projectionMatrix(), expected.projection, "projection", i);
        const ReflectiveWater::FrameMatrices m = water->ComputeFrameMatrices(from, water->reflectionCamera);
        ExpectSameBits(m.projection, expected.projection, "computed projection", i);
        ExpectSameBits(m.textureProjection, expected.textureProjection, "texture projection", i);
    }
}

TEST_F(WaterTest, TheMirroredSkyFollowsTheSourceAfterItsSkyIsReplaced)
{
    Ref<Material> skyMaterial = Material::New(scriptShader);
    source->set_clearFlags(CameraClearFlags(1));
    Ref<QuellinEngine::Skybox> sourceSky = eye->AddComponent<QuellinEngine::Skybox>();
    sourceSky->set_material(skyMaterial);
    Ref<ReflectiveWater> water = Water();
    water->UpdateReflection();
    Keep(water);
    Ref<GameObject> mirrorObject = water->reflectionCamera->get_gameObject();
    Ref<QuellinEngine::Skybox> first = mirrorObject->GetComponent<QuellinEngine::Skybox>();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->get_enabled());
    EXPECT_EQ(first->get_material(), skyMaterial);

    // The mirror's sky goes and another takes its place: the next frames set the new one.
    QuellinEngine::Object::DestroyImmediate(first);
    water->UpdateReflection();
    Ref<QuellinEngine::Skybox> second = mirrorObject->AddComponent<QuellinEngine::Skybox>();
    second->set_enabled(false);
    water->UpdateReflection();
    EXPECT_TRUE(second->get_enabled());
    EXPECT_EQ(second->get_material(), skyMaterial);

    // A source sky without a material switches the mirror's off.
    sourceSky->set_material(nullptr);
    water->UpdateReflection();
    EXPECT_FALSE(second->get_enabled());
}
