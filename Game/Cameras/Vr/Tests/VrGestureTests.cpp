// VR gestures: scrolling from the left stick or pad through the two static events, press-and-hold
// messages with their start bursts and real-time repeats, the menu button by scene mode, grip
// dragging of the rig or the fleet list, two-handed scaling, the scene modes that stay inert, and
// event subscription from several threads at once.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Cameras/Vr/Tests/VrFixture.h"
#include "Game/Foundation/PlatformFlags.h"
#include "scriptrt/Threads.h"

namespace VrTest
{
using Game::VrPointerInputModule;
using Game::VrRigController;
using Game::VrSceneMode::kBattle;
using Game::VrSceneMode::kMainScene;
using Game::VrSceneMode::kOnline;
using QuellinEngine::Vector3;
using VrController::VrInputSource;
using VrController::VrPose;
using VrController::VrRole;
namespace VrButton = VrController::VrButton;
using Trace = std::vector<std::string>;

namespace
{
struct Scrolls
{
    std::vector<float> vertical, horizontal;
};
Scrolls& Scrolled()
{
    static Scrolls s;
    return s;
}
} // namespace

class VrGestures : public VrScene
{
protected:
    void SetUp() override
    {
        VrScene::SetUp();
        Scrolled() = {};
        vertical = scriptrt::Lambda([](float v) { Scrolled().vertical.push_back(v); });
        horizontal = scriptrt::Lambda([](float v) { Scrolled().horizontal.push_back(v); });
        VrPointerInputModule::add_PointerEvent(vertical);
        VrPointerInputModule::add_HorizontalPointerEvent(horizontal);
    }
    void TearDown() override
    {
        VrPointerInputModule::remove_PointerEvent(vertical);
        VrPointerInputModule::remove_HorizontalPointerEvent(horizontal);
        vertical = nullptr;
        horizontal = nullptr;
        VrScene::TearDown();
    }
    // The left stick or pad touched at (x, y) this frame.
    void Touch(float x, float y, double seconds = 0.02)
    {
        Step(
            [&](VrInputSource& s) {
                s.SetTouched(kLeftDevice, VrButton::kPad, true);
                s.SetAxis(kLeftDevice, x, y);
            },
            seconds);
    }
    void Button(int32_t device, int32_t button, bool down, double seconds = 0.02)
    {
        Step([&](VrInputSource& s) { s.SetPressed(device, button, down); }, seconds);
    }
    void Pose(VrRole role, Vector3 p)
    {
        Step([&](VrInputSource& s) { s.SetPose(role, VrPose{p.x, p.y, p.z}); });
    }
    static Trace Repeat(const std::string& entry, size_t times) { return Trace(times, entry); }

    static inline Ref<Game::VrPointerEventHandler> vertical;
    static inline Ref<Game::VrHorizontalPointerEventHandler> horizontal;
};

TEST_F(VrGestures, TheStickScrollsOnTheMainSceneWithoutHolding)
{
    Build(kMainScene);
    module->usesThumbstick = true;
    Touch(0, 0.3f); // the frame the touch begins does nothing else
    EXPECT_TRUE(Scrolled().vertical.empty());
    for (int frame = 0; frame < 3; ++frame)
        Touch(0, 0.3f);
    ASSERT_EQ(Scrolled().vertical.size(), 3u);
    for (float v : Scrolled().vertical)
        EXPECT_FLOAT_EQ(v, -0.015f);
    EXPECT_TRUE(Scrolled().horizontal.empty()); // x inside the dead zone
    EXPECT_FALSE(module->holding);
    EXPECT_TRUE(Take("hold.").empty());
    // Sideways past the dead zone scrolls horizontally as well.
    Touch(-0.4f, 0);
    ASSERT_EQ(Scrolled().horizontal.size(), 1u);
    EXPECT_FLOAT_EQ(Scrolled().horizontal[0], 0.02f);
}

TEST_F(VrGestures, TheStickPastHalfwayRestartsTheHoldEveryFrameInBattle)
{
    Build(kBattle);
    module->usesThumbstick = true;
    actions->listPanel = true;
    Touch(0, 0.6f);
    EXPECT_TRUE(Take("").empty());
    for (int frame = 0; frame < 40; ++frame)
    {
        Touch(0, 0.6f);
        const Trace trace = Take("");
        ASSERT_EQ(BattleTest::Starting(trace, "hold."), Repeat("hold.Up(0)", 5)) << frame;
        ASSERT_EQ(BattleTest::Starting(trace, "actions."), Trace{"actions.ScrollList(-0.03)"}) << frame;
    }
    EXPECT_EQ(Scrolled().vertical.size(), 40u);
    EXPECT_FLOAT_EQ(Scrolled().vertical.back(), -0.03f);
    // Back inside: the hold ends; a touch end ends it too.
    Touch(0, 0.4f);
    EXPECT_FALSE(module->holding);
    Touch(0.9f, 0);
    EXPECT_EQ(Take("hold."), Trace{"hold.Right(0)"});
    Step([](VrInputSource& s) { s.SetTouched(kLeftDevice, VrButton::kPad, false); });
    EXPECT_FALSE(module->holding);
}

TEST_F(VrGestures, APadScrollsByHowFarTheFingerSlid)
{
    Build(kMainScene);
    Touch(0.1f, 0.2f); // touch begins: remembered, nothing raised
    EXPECT_TRUE(Scrolled().vertical.empty());
    Touch(0.1f, 0.5f);
    ASSERT_EQ(Scrolled().vertical.size(), 1u);
    EXPECT_FLOAT_EQ(Scrolled().vertical[0], -0.3f);
    EXPECT_TRUE(Scrolled().horizontal.empty());
    Touch(-0.2f, 0.5f);
    ASSERT_EQ(Scrolled().horizontal.size(), 1u);
    EXPECT_FLOAT_EQ(Scrolled().horizontal[0], 0.3f);
    EXPECT_EQ(Scrolled().vertical.size(), 1u);
}

TEST_F(VrGestures, ADiagonalPadClickStartsUpThenRightAndRepeatsRight)
{
    Build(kBattle);
    Step([](VrInputSource& s) {
        s.SetAxis(kLeftDevice, 0.7f, 0.7f);
        s.SetPressed(kLeftDevice, VrButton::kPad, true);
    });
    Trace expected = Repeat("hold.Up(0)", 5);
    expected.push_back("hold.Right(0)");
    EXPECT_EQ(Take("hold."), expected);
    for (int frame = 0; frame < 30; ++frame)
        Step();
    const Trace repeats = Take("hold.");
    ASSERT_FALSE(repeats.empty());
    EXPECT_EQ(repeats, Repeat("hold.Right(1)", repeats.size()));
    Button(kLeftDevice, VrButton::kPad, false);
    EXPECT_FALSE(module->holding);
    Step();
    EXPECT_TRUE(Take("hold.").empty());
}

TEST_F(VrGestures, AHeldPadClickRepeatsTwicePerFrameFromHalfASecond)
{
    Build(kBattle);
    const double frame = 1.0 / 60;
    Step(
        [](VrInputSource& s) {
            s.SetAxis(kLeftDevice, 0, 0.9f);
            s.SetPressed(kLeftDevice, VrButton::kPad, true);
        },
        frame);
    EXPECT_EQ(Take("hold."), Repeat("hold.Up(0)", 5));
    size_t total = 0;
    for (int k = 1; k <= 60; ++k)
    {
        Step(frame);
        const Trace repeats = Take("hold.");
        total += repeats.size();
        if (k < 29)
        {
            ASSERT_TRUE(repeats.empty()) << k;
        }
        else if (k > 31)
        {
            ASSERT_EQ(repeats, Repeat("hold.Up(1)", 2)) << k;
        }
    }
    EXPECT_GE(total, 58u);
    EXPECT_LE(total, 64u);
    // Disabling the module ends the hold.
    module->set_enabled(false);
    EXPECT_FALSE(module->holding);
}

TEST_F(VrGestures, TheMenuButtonOpensTheMenuOfTheSceneMode)
{
    struct Case
    {
        int32_t mode;
        Trace calls;
    };
    const Case cases[] = {
        {0, {}},
        {1, {}},
        {kOnline, {"actions.ToggleHandItem(null)", "actions.ToggleHandItem(null)"}},
        {3, {}},
        {kMainScene, {"actions.OpenMenu()"}},
        {kBattle, {"actions.OpenVrOptions()"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Build(c.mode);
        Button(kRightDevice, VrButton::kApplicationMenu, true);
        EXPECT_EQ(Take("actions."), c.calls);
        Button(kRightDevice, VrButton::kApplicationMenu, false);
        // The left controller's menu button does the same.
        Button(kLeftDevice, VrButton::kApplicationMenu, true);
        EXPECT_EQ(Take("actions."), c.calls);
        TearDown();
        SetUp();
    }
}

TEST_F(VrGestures, TheGripDragsTheRigInBattleWhileTheOtherGripIsFree)
{
    Build(kBattle);
    rigController->SetRigScale(1000);
    const Vector3 start = rig->get_transform()->get_position();
    Button(kRightDevice, VrButton::kGrip, true);
    EXPECT_TRUE(module->gripDragActive);
    EXPECT_TRUE(menu->get_activeSelf());
    Pose(VrRole::Right, Vector3{0.25f, 1.0f, 0.2f}); // 0.05 right, 0.1 back
    const Vector3 moved = rig->get_transform()->get_position();
    EXPECT_NEAR(moved.x, start.x - 50, 1e-2);
    EXPECT_NEAR(moved.z, start.z + 100, 1e-2);
    Step(); // held, not moved: no shift
    EXPECT_EQ(rig->get_transform()->get_position(), moved);
    Button(kRightDevice, VrButton::kGrip, false);
    EXPECT_FALSE(module->gripDragActive);
    EXPECT_FALSE(menu->get_activeSelf());
}

TEST_F(VrGestures, BothGripsScaleTheRigAboutTheirMidpointOnlyWhenAHandMoves)
{
    Build(kBattle);
    rigController->SetRigScale(1000);
    std::vector<float> announced;
    Step([](VrInputSource& s) {
        s.SetPressed(kLeftDevice, VrButton::kGrip, true);
        s.SetPressed(kRightDevice, VrButton::kGrip, true);
    });
    const Vector3 start = rig->get_transform()->get_position();
    for (int frame = 0; frame < 3; ++frame)
        Step(); // neither hand moved
    EXPECT_FLOAT_EQ(rig->get_transform()->get_localScale().x, 1000);
    EXPECT_EQ(rig->get_transform()->get_position(), start);

    // Hands 0.4 apart move to 0.6 apart: delta 0.2, scale 1000 - 0.2; pivot (0, 0, 0.3).
    Step([](VrInputSource& s) {
        s.SetPose(VrRole::Left, VrPose{-0.3f, 1.0f, 0.3f});
        s.SetPose(VrRole::Right, VrPose{0.3f, 1.0f, 0.3f});
    });
    EXPECT_NEAR(rig->get_transform()->get_localScale().x, 999.8f, 1e-3);
    EXPECT_NEAR(rig->get_transform()->get_position().z, start.z + 0.3f * 0.2f, 1e-4);
    EXPECT_NEAR(rig->get_transform()->get_position().x, start.x, 1e-4);
    // The single-grip drag stays out of it.
    EXPECT_NEAR(rigController->currentScale, 999.8f, 1e-3);
}

TEST_F(VrGestures, OnTheFleetScreenTheGripScrollsTheFleetList)
{
    for (const bool fleetScreen : {false, true})
    {
        SCOPED_TRACE(fleetScreen);
        Build(kOnline);
        actions->fleetScreen = fleetScreen;
        const Vector3 rigAt = rig->get_transform()->get_position();
        Button(kLeftDevice, VrButton::kGrip, true);
        Pose(VrRole::Left, Vector3{0.3f, 1.0f, 0.3f}); // 0.5 to the right
        const Trace calls = Take("actions.");
        if (fleetScreen)
        {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].rfind("actions.ScrollFleetList(0.5", 0), 0u) << calls[0];
        }
        else
        {
            EXPECT_TRUE(calls.empty());
        }
        EXPECT_EQ(rig->get_transform()->get_position(), rigAt);
        TearDown();
        SetUp();
    }
}

TEST_F(VrGestures, ScenesOutsideTheVrModesStayInert)
{
    for (const int32_t mode : {0, 1, 3})
    {
        SCOPED_TRACE(mode);
        Build(mode);
        actions->fleetScreen = true;
        module->usesThumbstick = true;
        const Vector3 rigAt = rig->get_transform()->get_position();
        Touch(0, 0.9f);
        Button(kLeftDevice, VrButton::kApplicationMenu, true);
        Button(kLeftDevice, VrButton::kGrip, true);
        Pose(VrRole::Left, Vector3{0.5f, 1.0f, 0.3f});
        EXPECT_TRUE(Scrolled().vertical.empty());
        EXPECT_TRUE(Take("").empty());
        EXPECT_FALSE(module->holding);
        EXPECT_EQ(rig->get_transform()->get_position(), rigAt);
        TearDown();
        SetUp();
    }
}

TEST_F(VrGestures, HandlersAddedFromFourThreadsAtOnceAllArrive)
{
    VrPointerInputModule::remove_PointerEvent(vertical);
    constexpr int kPerThread = 200;
    std::atomic<bool> go{false};
    auto add = [&] {
        scriptrt::ThreadAttachment attach;
        while (!go.load())
        {
        }
        for (int i = 0; i < kPerThread; ++i)
            VrPointerInputModule::add_PointerEvent(vertical);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(add);
    go = true;
    for (std::thread& t : threads)
        t.join();
    VrPointerInputModule::RaisePointerEvent(1.0f);
    EXPECT_EQ(Scrolled().vertical.size(), size_t{4 * kPerThread});
    for (int i = 0; i < 4 * kPerThread; ++i)
        VrPointerInputModule::remove_PointerEvent(vertical);
    EXPECT_EQ(VrPointerInputModule::S().PointerEvent, nullptr);
    VrPointerInputModule::add_PointerEvent(vertical);
}

TEST_F(VrGestures, OnlyTheStickModelTextSelectsStickBehaviour)
{
    EXPECT_FALSE(VrPointerInputModule::UsesThumbstickFor(""_s)); // the null device's model
    EXPECT_FALSE(VrPointerInputModule::UsesThumbstickFor(nullptr));
    EXPECT_FALSE(VrPointerInputModule::UsesThumbstickFor("Vive MV"_s));
    EXPECT_TRUE(VrPointerInputModule::UsesThumbstickFor("Oculus Rift CV1"_s));
    Build(kBattle);
    EXPECT_FALSE(module->usesThumbstick);
}
} // namespace VrTest
