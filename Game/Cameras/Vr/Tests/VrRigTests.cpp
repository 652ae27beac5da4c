// The VR rig: scale limits and their announcement, gesture scaling, the horizontal limit of
// shifting, the below-surface view, recalibrating the height factor, presets with the input
// module's cursor scales, the flash, hand items by scene mode and the per-scene maximum scale.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Cameras/Vr/Tests/VrFixture.h"
#include "Game/Cameras/Vr/VrSceneBehaviours.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "Tests/Support/LogRecorder.h"

namespace VrTest
{
using Game::VrRigController;
using QuellinEngine::CameraClearFlags;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

namespace
{
std::vector<float>& Announced()
{
    static std::vector<float> values;
    return values;
}
void OnScale(float scale)
{
    Announced().push_back(scale);
}
} // namespace

class VrRig : public VrScene
{
protected:
    void SetUp() override
    {
        VrScene::SetUp();
        Announced().clear();
        handler = scriptrt::Lambda([](float s) { OnScale(s); });
        VrRigController::add_ScaleChanged(handler);
    }
    void TearDown() override
    {
        VrRigController::remove_ScaleChanged(handler);
        handler = nullptr;
        VrScene::TearDown();
    }
    Vector3 RigPosition() { return rig->get_transform()->get_position(); }
    float RigScale() { return rig->get_transform()->get_localScale().x; }

    static inline Ref<Game::VrRigEventHandler> handler;
};

TEST_F(VrRig, SetRigScaleClampsAndAnnouncesTheScaleItApplied)
{
    Build(0);
    const float h = rigController->heightFactor;
    struct Case
    {
        float asked, applied;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{100, 180}, {9000, 5000}, {1200, 1200}, {nan, 1200}, {180, 180}};
    for (const Case& c : cases)
    {
        Announced().clear();
        rigController->SetRigScale(c.asked);
        EXPECT_FLOAT_EQ(RigScale(), c.applied) << c.asked;
        EXPECT_FLOAT_EQ(rigController->currentScale, c.applied);
        EXPECT_FLOAT_EQ(RigPosition().y, -c.applied * h);
        ASSERT_EQ(Announced().size(), 1u);
        // A value that is not a number announces the scale that stayed, never NaN.
        EXPECT_FLOAT_EQ(Announced()[0], c.applied);
    }
    // Without handlers nothing is raised (and nothing fails).
    VrRigController::remove_ScaleChanged(handler);
    Announced().clear();
    rigController->SetRigScale(300);
    EXPECT_TRUE(Announced().empty());
}

TEST_F(VrRig, ScaleRigOutsideTheRangeStaysButAnnouncesTheComputedScale)
{
    Build(0);
    rigController->SetRigScale(180);
    const Vector3 before = RigPosition();
    Announced().clear();
    rigController->ScaleRig(1, Vector3{10, 0, 10});
    EXPECT_FLOAT_EQ(RigScale(), 180);
    EXPECT_FLOAT_EQ(RigPosition().x, before.x);
    ASSERT_EQ(Announced().size(), 1u);
    EXPECT_FLOAT_EQ(Announced()[0], 179);

    // Inside the range: scaled, moved towards the anchor by delta, height follows the scale.
    rigController->ScaleRig(-20, Vector3{2, 5, -1});
    EXPECT_FLOAT_EQ(RigScale(), 200);
    EXPECT_FLOAT_EQ(rigController->currentScale, 200);
    EXPECT_FLOAT_EQ(RigPosition().x, before.x - 40);
    EXPECT_FLOAT_EQ(RigPosition().z, before.z + 20);
    EXPECT_FLOAT_EQ(RigPosition().y, -200 * rigController->heightFactor);
    EXPECT_FLOAT_EQ(Announced().back(), 200);
}

TEST_F(VrRig, ShiftRigStopsAtTheLimitButAlwaysSetsTheHeight)
{
    Build(0);
    rigController->SetRigScale(400);
    rig->get_transform()->set_position(Vector3{-9990, 7, 5});
    rigController->ShiftRig(20, 0);
    EXPECT_FLOAT_EQ(RigPosition().x, -9990);
    EXPECT_FLOAT_EQ(RigPosition().y, -400 * rigController->heightFactor);
    rigController->ShiftRig(-20, 0);
    EXPECT_FLOAT_EQ(RigPosition().x, -9970);
    // z likewise, at the other limit.
    rig->get_transform()->set_position(Vector3{0, 0, 9995});
    rigController->ShiftRig(3, -10);
    EXPECT_FLOAT_EQ(RigPosition().x, -3);
    EXPECT_FLOAT_EQ(RigPosition().z, 9995);
}

TEST_F(VrRig, TheHeadBelowTheSurfaceSeesOnlyTheBelowSurfaceLayer)
{
    Build(Game::VrSceneMode::kBattleScript); // keeps the default height factor, no shift
    head->set_cullingMask(0x7fff);
    rig->get_transform()->set_localScale(Vector3{1000, 1000, 1000});
    rig->get_transform()->set_position(Vector3{0, -750, 0});
    rigController->Initialize();
    EXPECT_NEAR(rigController->belowSurfaceHeight, 0.75f, 1e-6);
    EXPECT_NEAR(menu->get_transform()->get_localPosition().y, 0.752f, 1e-6);
    EXPECT_FLOAT_EQ(menu->get_transform()->get_localPosition().z, 3.0f);
    EXPECT_FALSE(menu->get_activeSelf());
    const int32_t below = 1 << (state->layer11 & 31);
    EXPECT_EQ(rigController->belowSurfaceMask, below);

    struct Case
    {
        float headY;
        int32_t mask;
        CameraClearFlags clear;
    };
    const Case cases[] = {{0.75f, below, CameraClearFlags::SolidColor},
                          {0.76f, 0x7fff, CameraClearFlags::Skybox},
                          {-2.0f, below, CameraClearFlags::SolidColor}};
    for (const Case& c : cases)
    {
        head->get_transform()->set_localPosition(Vector3{0, c.headY, 0});
        Step();
        EXPECT_EQ(head->get_cullingMask(), c.mask) << c.headY;
        EXPECT_EQ(head->get_clearFlags(), c.clear) << c.headY;
    }
}

TEST_F(VrRig, UpdateRigScaleStoresTheHeightFactorAndSavesIt)
{
    Build(0);
    rigController->SetRigScale(1000);
    head->get_transform()->set_localPosition(Vector3{0, 1.5f, 0});
    rigController->UpdateRigScale();
    EXPECT_NEAR(rigController->heightFactor, 0.87f, 1e-6);
    EXPECT_NEAR(state->vrOption, 0.87f, 1e-6);
    const Ref<System::String> key = System::String::FromUTF16(Game::GameNames::State::PreferenceKeys::VrOption);
    EXPECT_NEAR(QuellinEngine::PlayerPrefs::GetFloat(key, 0), 0.87f, 1e-6);
    EXPECT_NEAR(RigPosition().y, -870, 1e-3);
    EXPECT_NEAR(rigController->belowSurfaceHeight, 0.87f, 1e-6);
    QuellinEngine::PlayerPrefs::DeleteKey(key);
    state->vrOption = 0.75f;
}

TEST_F(VrRig, PresetsPlaceTheRigAndSwitchTheCursorScale)
{
    Build(0);
    rigController->presetA = Game::VrRigPreset{Vector3{10, 20, 30}, Vector3{0, 90, 0}, Vector3{2, 2, 2}, 0.5f, 900};
    rigController->presetB =
        Game::VrRigPreset{Vector3{-5, 99, 7}, Vector3{0, 180, 0}, Vector3{300, 300, 300}, 0.05f, 50000};
    rigController->ApplyPresetA();
    EXPECT_FLOAT_EQ(RigPosition().y, 20);
    EXPECT_FLOAT_EQ(RigScale(), 2);
    EXPECT_NEAR(rig->get_transform()->get_eulerAngles().y, 90, 1e-3);
    EXPECT_FLOAT_EQ(head->get_nearClipPlane(), 0.5f);
    EXPECT_FLOAT_EQ(head->get_farClipPlane(), 900);
    EXPECT_FLOAT_EQ(module->cursorScale, 0.0001f);

    rigController->ApplyPresetB();
    EXPECT_FLOAT_EQ(RigPosition().x, -5);
    EXPECT_FLOAT_EQ(RigPosition().y, -300 * rigController->heightFactor); // the preset's y is not used
    EXPECT_FLOAT_EQ(RigPosition().z, 7);
    EXPECT_NEAR(rig->get_transform()->get_eulerAngles().y, 180, 1e-3);
    EXPECT_FLOAT_EQ(head->get_farClipPlane(), 50000);
    EXPECT_FLOAT_EQ(module->cursorScale, 0.00025f);
}

TEST_F(VrRig, TheFlashShowsForItsDurationOfGameTime)
{
    Build(0);
    EXPECT_FALSE(flash->get_activeSelf());
    rigController->ShowFlash();
    EXPECT_TRUE(flash->get_activeSelf());
    Step(0.06);
    EXPECT_TRUE(flash->get_activeSelf());
    Step(0.06);
    EXPECT_FALSE(flash->get_activeSelf());
}

TEST_F(VrRig, HandItemsExistOnlyInTheVrSceneModes)
{
    struct Case
    {
        int32_t mode;
        bool items;
    };
    const Case cases[] = {{0, false}, {2, true}, {3, false}, {4, true}, {5, true}};
    for (const Case& c : cases)
    {
        Game::PlatformModeHolder::get_Instance()->set_Mode(c.mode);
        Ref<GameObject> prefab = GameObject::New("HandItem"_s);
        Ref<GameObject> a = GameObject::New("ControllerA"_s);
        Ref<GameObject> b = GameObject::New("ControllerB"_s);
        Ref<GameObject> rigObject = GameObject::New("R"_s);
        Ref<GameObject> headObject = GameObject::New("H"_s);
        Ref<VrRigController> controller = GameObject::New("RigController"_s)->AddComponent<VrRigController>();
        controller->rig = rigObject;
        controller->headCamera = headObject->AddComponent<QuellinEngine::Camera>();
        controller->controllerA = a;
        controller->controllerB = b;
        controller->handItemPrefab = prefab;
        if (actions == nullptr)
        {
            actions = RecordingActions::New();
            Game::IVrSceneActions::S().actions = Ref<Game::IVrSceneActions>(actions);
        }
        BattleTest::Trace().clear();
        controller->Initialize();
        ASSERT_EQ(controller->handItemA != nullptr, c.items) << c.mode;
        ASSERT_EQ(controller->handItemB != nullptr, c.items) << c.mode;
        if (c.items)
        {
            EXPECT_EQ(controller->handItemA->get_transform()->get_parent().object(), a->get_transform().object());
            EXPECT_EQ(controller->handItemB->get_transform()->get_parent().object(), b->get_transform().object());
            EXPECT_FLOAT_EQ(controller->handItemA->get_transform()->get_localScale().x, 0.0005f);
            EXPECT_EQ(BattleTest::Starting(BattleTest::TakeTrace(), "actions."),
                      (std::vector<std::string>{"actions.SetHandItemSide(HandItem(Clone),0)",
                                                "actions.SetHandItemSide(HandItem(Clone),1)"}));
            controller->ToggleHandItems();
            controller->HideHandItems();
            EXPECT_EQ(BattleTest::TakeTrace(), (std::vector<std::string>{"actions.ToggleHandItem(HandItem(Clone))",
                                                                         "actions.ToggleHandItem(HandItem(Clone))",
                                                                         "actions.HideHandItem(HandItem(Clone))",
                                                                         "actions.HideHandItem(HandItem(Clone))"}));
        }
        QuellinEngine::Object::DestroyImmediate(controller->get_gameObject());
    }
}

TEST_F(VrRig, ARunningBattleTakesItsMaximumScaleFromTheMapTable)
{
    float scale = 0;
    ASSERT_TRUE(VrRigController::SceneMaxScale("OpenSea"_s, scale));
    EXPECT_FLOAT_EQ(scale, 8000);
    EXPECT_FALSE(VrRigController::SceneMaxScale("NoSuchScene"_s, scale));

    // The test scene has no row: one warning, the default maximum, the scale as placed.
    LogRecorder log;
    Game::PlatformModeHolder::get_Instance()->set_Mode(Game::VrSceneMode::kBattle);
    Ref<GameObject> rigObject = GameObject::New("R"_s);
    rigObject->get_transform()->set_localScale(Vector3{700, 700, 700});
    Ref<VrRigController> controller = GameObject::New("RigController"_s)->AddComponent<VrRigController>();
    controller->rig = rigObject;
    controller->headCamera = GameObject::New("H"_s)->AddComponent<QuellinEngine::Camera>();
    controller->Initialize();
    EXPECT_EQ(log.Count(kLogTypeWarning, "no map-table row"), 1u);
    EXPECT_FLOAT_EQ(controller->maxScale, 5000);
    EXPECT_FLOAT_EQ(rigObject->get_transform()->get_localScale().x, 700);
}

TEST_F(VrRig, ThePresetVisualShowsAndHides)
{
    Ref<GameObject> visual = GameObject::New("PresetVisual"_s);
    visual->AddComponent<Game::VrPresetVisual>();
    Game::VrPresetVisual::get_Instance()->SetVisible(false);
    EXPECT_FALSE(visual->get_activeSelf());
    Game::VrPresetVisual::get_Instance()->SetVisible(true);
    EXPECT_TRUE(visual->get_activeSelf());
}

TEST_F(VrRig, TheHeadFacingBehaviourTurnsOnlyInVrBuilds)
{
    Build(0);
    Ref<GameObject> panel = GameObject::New("Panel"_s);
    panel->get_transform()->set_position(Vector3{0, 0, 10});
    Ref<Game::VrHeadFacing> facing = panel->AddComponent<Game::VrHeadFacing>();
    Step();
    // This build is not a VR build: no head camera taken, no turn.
    EXPECT_EQ(facing->headCamera, nullptr);
    EXPECT_NEAR(panel->get_transform()->get_eulerAngles().y, 0, 1e-3);

    // The turn itself: towards the head, roll cleared when asked.
    head->get_transform()->set_position(Vector3{10, 0, 10});
    head->get_transform()->set_rotation(QuellinEngine::Quaternion::Euler(30, 0, 0)); // its up leans across the look
    facing->headCamera = head;
    facing->FaceHead();
    EXPECT_NEAR(panel->get_transform()->get_eulerAngles().y, 90, 1e-3);
    EXPECT_GT(std::fabs(std::remainder(panel->get_transform()->get_localEulerAngles().z, 360.0f)), 1.0f);
    facing->flattenRoll = true;
    facing->FaceHead();
    EXPECT_NEAR(std::remainder(panel->get_transform()->get_localEulerAngles().z, 360.0f), 0, 1e-3);
    EXPECT_NEAR(panel->get_transform()->get_eulerAngles().y, 90, 1e-3);
}
} // namespace VrTest
