// The fog pass on the battle camera: what stands it down at start and at a frame, the seven values
// its material carries (the manager's colours, textures, mapping and fade, and the camera's inverse
// matrix and position), the material's life, and the camera controller's toggle switching the pass
// with the manager.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Cameras/CameraController.h"
#include "Game/Cameras/FogOfWar/FogOfWarImageEffect.h"
#include "Game/Cameras/FogOfWar/Tests/FogGrid.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace FogTest
{
using Game::FogOfWarImageEffect;
using QuellinEngine::Camera;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Matrix4x4;
using QuellinEngine::Vector4;

class FogImageEffect : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearFogStatics();
        world.Start(false);
        FogOfWar::S().pacing = FogOfWar::kPacingLockstep;
        savedNpot = GetGraphicsCaps().npotRenderTextureSupport;
        savedImageEffects = GetGraphicsCaps().supportsImageEffects;
        GetGraphicsCaps().npotRenderTextureSupport = 2;
        GetGraphicsCaps().supportsImageEffects = true;
    }
    void TearDown() override
    {
        for (Ref<GameObject>* object : {&cameraObject, &fogObject})
            if (*object != nullptr)
                QuellinEngine::Object::DestroyImmediate(*object);
        cameraObject = fogObject = nullptr;
        effect = nullptr;
        fog = nullptr;
        for (::Shader* shader : shaders)
            ::Object::Destroy(shader);
        shaders.clear();
        GetGraphicsCaps().npotRenderTextureSupport = savedNpot;
        GetGraphicsCaps().supportsImageEffects = savedImageEffects;
        world.Stop();
        ClearFogStatics();
    }

    // A fog shader under the effect's name with its two fog textures; `bad`: a pass without a
    // fragment program, which no device can run.
    void MakeFogShader(bool bad = false)
    {
        SerializedPass pass = FakePass("FOG");
        if (bad)
        {
            pass.programs[2].m_SubPrograms.clear();
            pass.m_ProgramMask = 2;
        }
        const std::vector<TestProperty> textures = {{"_FogPreviousTex", kSerializedPropertyTexture, {}, "black"},
                                                    {"_FogCurrentTex", kSerializedPropertyTexture, {}, "black"}};
        shaders.push_back(MakeShader(ShaderForm("Quellin/Game/FogOfWar", textures, {pass})));
    }
    // The battle camera with the effect (awake run: camera and shader found).
    void MakeCamera()
    {
        cameraObject = GameObject::New("Battle camera"_s);
        cameraObject->get_transform()->set_position(Vector3{12, 40, -30});
        cameraObject->get_transform()->set_eulerAngles(Vector3{50, 10, 0});
        Ref<Camera> camera = cameraObject->AddComponent<Camera>();
        camera->set_aspect(1.5f);
        effect = cameraObject->AddComponent<FogOfWarImageEffect>();
    }
    // A manager of 16 cells over 64 units at (20, 0, 30), set up by one frame.
    void MakeFog()
    {
        fogObject = GameObject::New("Fog"_s);
        fogObject->SetActive(false);
        fogObject->get_transform()->set_position(Vector3{20, 0, 30});
        fog = fogObject->AddComponent<FogOfWar>();
        fog->resolution = 16;
        fog->worldSize = 64;
        fog->heightRange = QuellinEngine::Vector2{0, 255};
        fog->groundMask = 0;
        fog->blurPasses = 0;
        fog->unexploredColor = Color(0.1f, 0.2f, 0.3f, 1.0f);
        fog->exploredColor = Color(0.4f, 0.5f, 0.6f, 0.5f);
        fogObject->SetActive(true);
        world.Frame();
        ASSERT_NE(fog->get_CurrentTexture(), nullptr);
    }

    VirtualFrameWorld world;
    ShaderDeviceScope device;
    std::vector<::Shader*> shaders;
    int32_t savedNpot = 0;
    bool savedImageEffects = true;
    // Static, so the collector sees them.
    static inline Ref<GameObject> cameraObject;
    static inline Ref<GameObject> fogObject;
    static inline Ref<FogOfWarImageEffect> effect;
    static inline Ref<FogOfWar> fog;
};

TEST_F(FogImageEffect, AwakeFindsTheCameraAndTheShaderByName)
{
    MakeFogShader();
    MakeCamera();
    EXPECT_EQ(effect->targetCamera.get(), cameraObject->GetComponent<Camera>().get());
    ASSERT_NE(effect->shader, nullptr);
    EXPECT_EQ(effect->shader->get_name()->ToUTF8(), "Quellin/Game/FogOfWar");
}

TEST_F(FogImageEffect, StartStandsDownWithoutImageEffectsOrARunnableShader)
{
    struct Case
    {
        const char* what;
        bool imageEffects;
        int shader; // 0 none, 1 runnable, 2 not runnable
        bool enabledAfter;
    };
    for (const Case& c : {Case{"all there", true, 1, true}, Case{"no image effects", false, 1, false},
                          Case{"no shader", true, 0, false}, Case{"unsupported shader", true, 2, false}})
    {
        SCOPED_TRACE(c.what);
        GetGraphicsCaps().npotRenderTextureSupport = c.imageEffects ? 2 : 0;
        GetGraphicsCaps().supportsImageEffects = c.imageEffects;
        if (c.shader != 0)
            MakeFogShader(c.shader == 2);
        MakeCamera();
        effect->Start();
        EXPECT_EQ(effect->get_enabled(), c.enabledAfter);
        QuellinEngine::Object::DestroyImmediate(cameraObject);
        cameraObject = nullptr;
        for (::Shader* shader : shaders)
            ::Object::Destroy(shader);
        shaders.clear();
    }
}

TEST_F(FogImageEffect, NoEnabledManagerDisablesTheEffectAtItsFrame)
{
    MakeFogShader();
    MakeCamera();
    EXPECT_FALSE(effect->PrepareMaterial());
    EXPECT_FALSE(effect->get_enabled());
    EXPECT_EQ(effect->material, nullptr);

    MakeFog();
    fog->set_enabled(false);
    effect->set_enabled(true);
    EXPECT_FALSE(effect->PrepareMaterial()) << "a switched-off manager counts as none";
    EXPECT_FALSE(effect->get_enabled());
}

TEST_F(FogImageEffect, TheMaterialCarriesTheManagersValuesAndTheCamerasMatrix)
{
    MakeFogShader();
    MakeCamera();
    MakeFog();
    fog->blend = 0.25f;
    ASSERT_TRUE(effect->PrepareMaterial());
    EXPECT_EQ(effect->fog.get(), fog.get());
    Ref<QuellinEngine::Material> m = effect->material;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetColor(FogOfWar::UnexploredColorName()), fog->unexploredColor);
    EXPECT_EQ(m->GetColor(FogOfWar::ExploredColorName()), fog->exploredColor);
    EXPECT_EQ(m->GetTexture(FogOfWar::PreviousTextureName()).get(), fog->get_PreviousTexture().get());
    EXPECT_EQ(m->GetTexture(FogOfWar::CurrentTextureName()).get(), fog->get_CurrentTexture().get());
    // The mapping puts the grid's lower corner (20 - 32, 30 - 32) at 0 and its upper one at 1.
    const Vector4 params = m->GetVector(FogOfWar::ParametersName());
    EXPECT_FLOAT_EQ(params.x, 12.0f / 64.0f);
    EXPECT_FLOAT_EQ(params.y, 2.0f / 64.0f);
    EXPECT_FLOAT_EQ(params.z, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(params.w, 0.25f);
    EXPECT_FLOAT_EQ(-12.0f * params.z + params.x, 0.0f);
    EXPECT_FLOAT_EQ(52.0f * params.z + params.x, 1.0f);
    // This platform never flips the depth: w is 0.
    const Vector4 camera = m->GetVector(FogOfWarImageEffect::CameraVectorName());
    EXPECT_EQ(QuellinEngine::Application::get_platform(), 8);
    EXPECT_FLOAT_EQ(camera.x, 12);
    EXPECT_FLOAT_EQ(camera.y, 40);
    EXPECT_FLOAT_EQ(camera.z, -30);
    EXPECT_EQ(camera.w, 0.0f);
    // The inverse matrix undoes projection x view.
    Ref<Camera> c = effect->targetCamera;
    const Matrix4x4 product =
        effect->inverseViewProjection * (c->get_projectionMatrix() * c->get_worldToCameraMatrix());
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column)
            EXPECT_NEAR(product.get_Item(row, column), row == column ? 1.0f : 0.0f, 1e-3f) << row << "," << column;
}

TEST_F(FogImageEffect, TheCameraVectorFlipsOnlyOnAntiAliasedFlippingPlatforms)
{
    struct Case
    {
        int32_t antiAliasing, platform;
        float w;
    };
    for (const Case& c : {Case{1, 2, 1}, Case{4, 5, 1}, Case{2, 7, 1}, Case{0, 2, 0}, Case{4, 8, 0}, Case{4, 3, 0}})
    {
        const Vector4 v = FogOfWarImageEffect::CameraVector(Vector3{1, 2, 3}, c.antiAliasing, c.platform);
        EXPECT_EQ(v.w, c.w) << c.antiAliasing << " on " << c.platform;
        EXPECT_EQ(v.x, 1.0f);
        EXPECT_EQ(v.z, 3.0f);
    }
}

TEST_F(FogImageEffect, DisablingDestroysTheMaterialAndTheNextFrameMakesANewOne)
{
    MakeFogShader();
    MakeCamera();
    MakeFog();
    ASSERT_TRUE(effect->PrepareMaterial());
    Ref<QuellinEngine::Material> first = effect->material;
    effect->set_enabled(false);
    EXPECT_EQ(effect->material, nullptr);
    EXPECT_TRUE(first == nullptr) << "destroyed at once";
    effect->set_enabled(true);
    ASSERT_TRUE(effect->PrepareMaterial());
    EXPECT_NE(effect->material, nullptr);
}

TEST_F(FogImageEffect, TheCameraToggleSwitchesTheManagerAndThePassTogether)
{
    MakeFogShader();
    MakeCamera();
    MakeFog();
    Ref<GameObject> rig = GameObject::New("Rig"_s);
    Ref<Game::CameraController> controller = rig->AddComponent<Game::CameraController>();
    controller->cameraTransform = cameraObject->get_transform();
    EXPECT_EQ(controller->ToggleFogOfWar()->ToUTF8(), "False");
    EXPECT_FALSE(fog->get_enabled());
    EXPECT_FALSE(effect->get_enabled());
    EXPECT_EQ(controller->ToggleFogOfWar()->ToUTF8(), "True");
    EXPECT_TRUE(fog->get_enabled());
    EXPECT_TRUE(effect->get_enabled());
    QuellinEngine::Object::DestroyImmediate(rig);
}
} // namespace FogTest
