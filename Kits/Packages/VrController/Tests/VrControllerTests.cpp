// The VR controller plug-in over its input source: the null device's picture, presses and
// releases told against the previous frame, outside values made harmless, the manager handing
// indices and poses to the controllers before other behaviours update, pulses recorded, and
// the laser pointer's beam.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Kits/Packages/VrController/VrController.h"
#include "ScriptAPI/Quaternion.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Player/EngineStartup.h"
#include "ScriptAPI/Time.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Reflect.h"

namespace VrControllerTest
{
using namespace VrController;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;

const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());

// Reads the right controller's trigger in its own Update, as a game behaviour would.
class TriggerWatcher : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TriggerWatcher, QuellinEngine::CodeBehaviour);

public:
    Ref<VrTrackedObject> tracked;
    int32_t downs;
    int32_t seenIndex;

    void Update()
    {
        seenIndex = tracked->index;
        if (Ref<VrControllerDevice> device = VrControllerInput::Device(tracked->index))
            downs += device->GetPressDown(VrButton::kTrigger) ? 1 : 0;
    }
};

class VrControllerPlugin : public testing::Test
{
protected:
    void SetUp() override
    {
        VrInputSource::Get().Reset();
        world.Start(false);
    }
    void TearDown() override
    {
        DestroySceneObjects();
        GetRuntimeSceneManager()->ActivateFirstScene();
        world.Stop();
        VrInputSource::Get().Reset();
    }
    // The runtime's frame: last frame's state kept, then this frame's changes, then the engine frame.
    template<class F>
    void Frame(F change)
    {
        VrInputSource::Get().BeginFrame();
        change(VrInputSource::Get());
        world.Frame();
    }

    VirtualFrameWorld world;
};

TEST_F(VrControllerPlugin, TheNullDeviceReportsNothing)
{
    VrInputSource& source = VrInputSource::Get();
    EXPECT_FALSE(VrSystemInfo::IsPresent());
    EXPECT_EQ(source.ControllerIndex(VrRole::Left), -1);
    EXPECT_EQ(source.ControllerIndex(VrRole::Right), -1);
    for (int32_t index = 0; index < VrInputSource::kMaxDevices; ++index)
    {
        Ref<VrControllerDevice> device = VrControllerInput::Device(index);
        ASSERT_NE(device, nullptr);
        for (int32_t button : {VrButton::kApplicationMenu, VrButton::kGrip, VrButton::kPad, VrButton::kTrigger})
            EXPECT_FALSE(device->GetPress(button) || device->GetPressDown(button) || device->GetPressUp(button) ||
                         device->GetTouch(button) || device->GetTouchDown(button) || device->GetTouchUp(button));
        EXPECT_EQ(VrSystemInfo::GetDeviceClass(index), VrDeviceClass::kInvalid);
    }
    EXPECT_EQ(VrControllerInput::Device(-1), nullptr);
    EXPECT_EQ(VrControllerInput::Device(VrInputSource::kMaxDevices), nullptr);
    EXPECT_EQ(VrControllerInput::Device(3).object(), VrControllerInput::Device(3).object());
}

TEST_F(VrControllerPlugin, PressesAndReleasesAreToldAgainstThePreviousFrame)
{
    Ref<VrControllerDevice> device = VrControllerInput::Device(4);
    struct Step
    {
        bool pressed, touched;
        bool held, down, up, touch, touchDown, touchUp;
    };
    const Step steps[] = {
        {true, true, true, true, false, true, true, false},    // press and touch begin
        {true, true, true, false, false, true, false, false},  // held
        {false, true, false, false, true, true, false, false}, // released, still touched
        {false, false, false, false, false, false, false, true},
        {false, false, false, false, false, false, false, false},
    };
    int frame = 0;
    for (const Step& s : steps)
    {
        Frame([&](VrInputSource& source) {
            source.SetPressed(4, VrButton::kTrigger, s.pressed);
            source.SetTouched(4, VrButton::kPad, s.touched);
        });
        EXPECT_EQ(device->GetPress(VrButton::kTrigger), s.held) << frame;
        EXPECT_EQ(device->GetPressDown(VrButton::kTrigger), s.down) << frame;
        EXPECT_EQ(device->GetPressUp(VrButton::kTrigger), s.up) << frame;
        EXPECT_EQ(device->GetTouch(VrButton::kPad), s.touch) << frame;
        EXPECT_EQ(device->GetTouchDown(VrButton::kPad), s.touchDown) << frame;
        EXPECT_EQ(device->GetTouchUp(VrButton::kPad), s.touchUp) << frame;
        // Other buttons and devices are untouched.
        EXPECT_FALSE(device->GetPress(VrButton::kGrip));
        EXPECT_FALSE(VrControllerInput::Device(5)->GetPress(VrButton::kTrigger));
        ++frame;
    }
}

TEST_F(VrControllerPlugin, OutsideValuesAreMadeHarmless)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    VrInputSource& source = VrInputSource::Get();
    source.SetAxis(2, 0.25f, -0.5f);
    source.SetAxis(2, nan, 3.0f); // x unmoved, y clamped
    Ref<VrControllerDevice> device = VrControllerInput::Device(2);
    EXPECT_FLOAT_EQ(device->GetAxis(VrButton::kPad).x, 0.25f);
    EXPECT_FLOAT_EQ(device->GetAxis(VrButton::kPad).y, 1.0f);
    source.SetAxis(2, -7.0f, nan);
    EXPECT_FLOAT_EQ(device->GetAxis(VrButton::kPad).x, -1.0f);
    EXPECT_FLOAT_EQ(device->GetAxis(VrButton::kPad).y, 1.0f);
    EXPECT_FLOAT_EQ(device->GetAxis(VrButton::kTrigger).x, 0.0f);

    // Indices outside the table and buttons beyond 63 are ignored.
    source.SetPressed(99, VrButton::kTrigger, true);
    source.SetPressed(1, 70, true);
    source.AssignController(VrRole::Right, 40);
    EXPECT_EQ(source.ControllerIndex(VrRole::Right), -1);
    EXPECT_FALSE(source.Pressed(99, VrButton::kTrigger));
    EXPECT_FALSE(source.Pressed(1, 70));

    VrPose pose{};
    source.SetPose(VrRole::Left, VrPose{1, 2, 3});
    source.SetPose(VrRole::Left, VrPose{nan, 0, 0});
    source.SetPose(VrRole::Left, VrPose{0, std::numeric_limits<float>::infinity(), 0});
    ASSERT_TRUE(source.Pose(VrRole::Left, pose));
    EXPECT_FLOAT_EQ(pose.x, 1);
    EXPECT_FLOAT_EQ(pose.z, 3);
    EXPECT_FALSE(source.Pose(VrRole::Right, pose));
}

TEST_F(VrControllerPlugin, TheManagerRefreshesTheControllersBeforeOtherBehaviours)
{
    Ref<GameObject> managerObject = GameObject::New("Controllers"_s);
    Ref<GameObject> left = GameObject::New("Left"_s);
    Ref<GameObject> right = GameObject::New("Right"_s);
    Ref<VrTrackedObject> leftTracked = left->AddComponent<VrTrackedObject>();
    Ref<VrTrackedObject> rightTracked = right->AddComponent<VrTrackedObject>();
    EXPECT_EQ(rightTracked->index, -1);
    // The watcher is added first, so only the execution order puts the manager ahead of it.
    Ref<TriggerWatcher> watcher = right->AddComponent<TriggerWatcher>();
    watcher->tracked = rightTracked;
    Ref<VrControllerManager> manager = managerObject->AddComponent<VrControllerManager>();
    manager->left = left;
    manager->right = right;
    world.Frame();

    Frame([](VrInputSource& source) {
        source.SetSystemPresent(true);
        source.SetDeviceClass(3, VrDeviceClass::kController);
        source.AssignController(VrRole::Left, 1);
        source.AssignController(VrRole::Right, 3);
        source.SetPose(VrRole::Right, VrPose{0.2f, 1.1f, 0.4f});
        source.SetPressed(3, VrButton::kTrigger, true);
    });
    EXPECT_EQ(watcher->seenIndex, 3);
    EXPECT_EQ(watcher->downs, 1);
    EXPECT_EQ(leftTracked->index, 1);
    EXPECT_NEAR(right->get_transform()->get_localPosition().y, 1.1f, 1e-6);
    EXPECT_EQ(VrSystemInfo::GetDeviceClass(3), VrDeviceClass::kController);

    // A pose with a rotation turns the controller too; one without leaves its turn alone.
    const QuellinEngine::Quaternion turned = QuellinEngine::Quaternion::Euler(QuellinEngine::Vector3{10, 90, 0});
    Frame([&](VrInputSource& source) {
        VrPose pose{0.3f, 1.2f, 0.5f};
        pose.qx = turned.x;
        pose.qy = turned.y;
        pose.qz = turned.z;
        pose.qw = turned.w;
        pose.rotated = true;
        source.SetPose(VrRole::Right, pose);
    });
    EXPECT_NEAR(right->get_transform()->get_localPosition().x, 0.3f, 1e-6);
    EXPECT_GT(std::fabs(QuellinEngine::Quaternion::Dot(right->get_transform()->get_localRotation(), turned)), 0.9999f);
    Frame([](VrInputSource& source) { source.SetPose(VrRole::Right, VrPose{0.1f, 1.0f, 0.2f}); });
    EXPECT_NEAR(right->get_transform()->get_localPosition().x, 0.1f, 1e-6);
    EXPECT_GT(std::fabs(QuellinEngine::Quaternion::Dot(right->get_transform()->get_localRotation(), turned)), 0.9999f);

    // Tracking lost: back to -1.
    Frame([](VrInputSource& source) { source.AssignController(VrRole::Right, -1); });
    EXPECT_EQ(rightTracked->index, -1);
    EXPECT_EQ(watcher->downs, 1);
}

TEST_F(VrControllerPlugin, PulsesAreRecordedWithTheirFrame)
{
    Ref<VrControllerDevice> device = VrControllerInput::Device(6);
    const int32_t frame = QuellinEngine::Time::get_frameCount();
    device->TriggerHapticPulse(2000, VrButton::kPad);
    world.Frame();
    device->TriggerHapticPulse(65535, VrButton::kPad);
    std::vector<VrPulse> pulses = VrInputSource::Get().TakePulses();
    ASSERT_EQ(pulses.size(), 2u);
    EXPECT_EQ(pulses[0].device, 6);
    EXPECT_EQ(pulses[0].microseconds, 2000);
    EXPECT_EQ(pulses[0].axis, VrButton::kPad);
    EXPECT_EQ(pulses[0].frame, frame);
    EXPECT_EQ(pulses[1].frame, frame + 1);
    EXPECT_EQ(pulses[1].microseconds, 65535);
    EXPECT_TRUE(VrInputSource::Get().TakePulses().empty());
}

TEST_F(VrControllerPlugin, TheBeamFollowsItsLength)
{
    Ref<GameObject> pointer = GameObject::New("Pointer"_s);
    Ref<GameObject> beam = GameObject::New("Beam"_s);
    beam->get_transform()->SetParent(pointer->get_transform(), false);
    Ref<VrLaserPointer> laser = pointer->AddComponent<VrLaserPointer>();
    EXPECT_FLOAT_EQ(laser->get_BeamLength(), 100);
    laser->beam = beam->get_transform();
    laser->set_BeamLength(12.5f);
    EXPECT_FLOAT_EQ(laser->beamLength, 12.5f);
    EXPECT_FLOAT_EQ(beam->get_transform()->get_localScale().z, 12.5f);
    EXPECT_FLOAT_EQ(beam->get_transform()->get_localPosition().z, 6.25f);
    laser->set_BeamLength(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(laser->beamLength, 12.5f);
}
} // namespace VrControllerTest

SCRIPT_REFLECT(VrControllerTest::TriggerWatcher, "VrControllerTest", SCRIPT_FIELD(tracked), SCRIPT_FIELD(downs),
               SCRIPT_FIELD(seenIndex));
