// The VR device's controllers, reported as joysticks, onto the input source: hands by name or by
// order, each hand's buttons and axes, the trigger and grip pressed past one half, "none" values,
// presses told against the previous frame, and a controller that stops reporting letting its hand
// go.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/Packages/VrController/VrJoystickFeed.h"

namespace VrJoystickFeedTest
{
using namespace VrController;

constexpr int32_t kAxes = 28;
constexpr int32_t kButtons = 20;

// One controller as the device reports it: every axis "none", every button "none".
struct Joystick
{
    std::string name;
    float axes[kAxes];
    int8_t buttons[kButtons];
    explicit Joystick(std::string n) : name(std::move(n))
    {
        for (float& a : axes)
            a = VrJoystickFeed::kNoAxis;
        for (int8_t& b : buttons)
            b = -1;
    }
};

class VrJoystickFeedTest : public testing::Test
{
protected:
    void SetUp() override { VrInputSource::Get().Reset(); }
    void TearDown() override { VrInputSource::Get().Reset(); }

    static void Apply(const std::vector<Joystick>& sticks)
    {
        std::vector<VrJoystickFrame> frames;
        for (const Joystick& s : sticks)
            frames.push_back(VrJoystickFrame{s.name.c_str(), s.axes, kAxes, s.buttons, kButtons});
        VrJoystickFeed::Apply(VrInputSource::Get(), frames.data(), static_cast<int32_t>(frames.size()));
    }
    static VrInputSource& Source() { return VrInputSource::Get(); }
};

TEST_F(VrJoystickFeedTest, HandsComeFromTheNamesElseFromTheOrderRightFirst)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> names;
        int32_t left, right; // device indices
    };
    const Case cases[] = {
        {"one unnamed controller is the right hand", {"Test Headset Controller"}, -1, 1},
        {"two unnamed: right then left", {"Pad", "Pad 2"}, 2, 1},
        {"named hands in either order", {"Wand - Left", "Wand - Right"}, 1, 2},
        {"names in any case", {"WAND RIGHT", "wand left"}, 2, 1},
        {"a named left and an unnamed one", {"Pad", "Wand Left"}, 2, 1},
        {"a second left takes the free hand", {"Wand Left", "Wand Left 2"}, 1, 2},
        {"nothing reported", {}, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Joystick> sticks;
        for (const char* name : c.names)
            sticks.emplace_back(name);
        Apply(sticks);
        EXPECT_TRUE(Source().SystemPresent());
        EXPECT_EQ(Source().DeviceClass(0), VrDeviceClass::kHeadset);
        EXPECT_EQ(Source().ControllerIndex(VrRole::Left), c.left);
        EXPECT_EQ(Source().ControllerIndex(VrRole::Right), c.right);
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(Source().DeviceClass(int32_t(i) + 1), VrDeviceClass::kController);
        EXPECT_EQ(Source().DeviceClass(int32_t(c.names.size()) + 1), VrDeviceClass::kInvalid);
    }
}

TEST_F(VrJoystickFeedTest, EachHandReadsItsOwnNumbers)
{
    struct Case
    {
        const char* what;
        int32_t button;     // a joystick button pressed, or -1
        int32_t axis;       // an axis moved, or -1
        float value;        // the axis's value
        int32_t pressed;    // the source's button pressed on the right hand, or 0
        int32_t touched;    // the source's button touched on the right hand, or 0
        float padX, padY;   // the right hand's pad
        bool leftUnchanged; // the left hand sees nothing of it
    };
    const Case cases[] = {
        {"right menu", 0, -1, 0, VrButton::kApplicationMenu, 0, 0, 0, true},
        {"left menu is not the right's", 2, -1, 0, 0, 0, 0, 0, false},
        {"right pad press", 9, -1, 0, VrButton::kPad, 0, 0, 0, true},
        {"right pad touch", 17, -1, 0, 0, VrButton::kPad, 0, 0, true},
        {"right trigger touch", 15, -1, 0, 0, VrButton::kTrigger, 0, 0, true},
        {"right trigger pulled past a half", -1, 9, 0.75f, VrButton::kTrigger, VrButton::kTrigger, 0, 0, true},
        {"right trigger at a half is only touched", -1, 9, 0.5f, 0, VrButton::kTrigger, 0, 0, true},
        {"right grip squeezed", -1, 11, 0.9f, VrButton::kGrip, 0, 0, 0, true},
        {"right pad x", -1, 3, -0.4f, 0, 0, -0.4f, 0, true},
        {"right pad y", -1, 4, 0.6f, 0, 0, 0, 0.6f, true},
        {"left pad x is not the right's", -1, 0, 0.8f, 0, 0, 0, 0, false},
        {"right pad beyond one is clamped", -1, 3, 3.0f, 0, 0, 1.0f, 0, true},
    };
    const int32_t buttons[] = {VrButton::kApplicationMenu, VrButton::kGrip, VrButton::kPad, VrButton::kTrigger};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Source().Reset();
        Joystick right("Wand - Right"), left("Wand - Left");
        if (c.button >= 0)
            right.buttons[c.button] = 1;
        if (c.axis >= 0)
            right.axes[c.axis] = c.value;
        Apply({left, right});
        const int32_t r = Source().ControllerIndex(VrRole::Right), l = Source().ControllerIndex(VrRole::Left);
        ASSERT_EQ(r, 2);
        ASSERT_EQ(l, 1);
        for (int32_t b : buttons)
        {
            EXPECT_EQ(Source().Pressed(r, b), b == c.pressed) << "button " << b;
            EXPECT_EQ(Source().Touched(r, b), b == c.touched) << "button " << b;
            EXPECT_FALSE(Source().Pressed(l, b));
        }
        float x = 0, y = 0;
        Source().Axis(r, x, y);
        EXPECT_FLOAT_EQ(x, c.padX);
        EXPECT_FLOAT_EQ(y, c.padY);
        Source().Axis(l, x, y);
        EXPECT_FLOAT_EQ(x, 0);
        EXPECT_FLOAT_EQ(y, 0);
    }

    // The left hand's own numbers.
    Source().Reset();
    Joystick left("Wand - Left");
    left.buttons[2] = 1;
    left.buttons[16] = 1;
    left.axes[8] = 1.0f;
    left.axes[0] = 0.25f;
    left.axes[1] = -0.5f;
    Apply({left});
    const int32_t l = Source().ControllerIndex(VrRole::Left);
    ASSERT_EQ(l, 1);
    EXPECT_TRUE(Source().Pressed(l, VrButton::kApplicationMenu));
    EXPECT_TRUE(Source().Touched(l, VrButton::kPad));
    EXPECT_TRUE(Source().Pressed(l, VrButton::kTrigger));
    EXPECT_FALSE(Source().Pressed(l, VrButton::kGrip));
    float x = 0, y = 0;
    Source().Axis(l, x, y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, -0.5f);
}

TEST_F(VrJoystickFeedTest, NoneAndNaNValuesReadAsUnmovedAndShortRecordsAsReleased)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Joystick right("Pad");
    right.axes[9] = nan;
    right.axes[3] = nan;
    right.axes[4] = VrJoystickFeed::kNoAxis;
    right.buttons[0] = -1;
    Apply({right});
    EXPECT_FALSE(Source().Pressed(1, VrButton::kTrigger));
    EXPECT_FALSE(Source().Pressed(1, VrButton::kApplicationMenu));
    float x = 1, y = 1;
    Source().Axis(1, x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));

    // A record shorter than the layout: what lies past its end is released.
    std::vector<float> axes(4, 0.0f);
    std::vector<int8_t> buttons(1, 1); // button 0: the right menu
    VrJoystickFrame shortFrame{"Pad", axes.data(), 4, buttons.data(), 1};
    VrJoystickFeed::Apply(Source(), &shortFrame, 1);
    EXPECT_TRUE(Source().Pressed(1, VrButton::kApplicationMenu));
    EXPECT_FALSE(Source().Pressed(1, VrButton::kTrigger)) << "axis 9 lies past the record";
    VrJoystickFeed::Apply(Source(), nullptr, 3);
    EXPECT_EQ(Source().ControllerIndex(VrRole::Right), -1);
}

TEST_F(VrJoystickFeedTest, PressesAreToldAgainstThePreviousApplyAndAVanishedHandLetsGo)
{
    Joystick right("Pad");
    struct Step
    {
        float trigger;
        bool reported;
        bool held, down, up;
        int32_t index;
    };
    const Step steps[] = {
        {0.0f, true, false, false, false, 1}, {1.0f, true, true, true, false, 1},
        {1.0f, true, true, false, false, 1},  {1.0f, false, false, false, true, -1},
        {0.0f, true, false, false, false, 1},
    };
    int32_t n = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(n++);
        right.axes[9] = s.trigger;
        if (s.reported)
            Apply({right});
        else
            Apply({});
        EXPECT_EQ(Source().ControllerIndex(VrRole::Right), s.index);
        EXPECT_EQ(Source().Pressed(1, VrButton::kTrigger), s.held);
        EXPECT_EQ(Source().PressedDown(1, VrButton::kTrigger), s.down);
        EXPECT_EQ(Source().PressedUp(1, VrButton::kTrigger), s.up);
    }
}
// The device's tracked hand nodes give the hands their poses, rotation included (normalised);
// eyes and heads give none, and a pose that is not finite keeps the hand's last one.
TEST_F(VrJoystickFeedTest, HandNodesGiveTheirHandsPosesAndOtherNodesNone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* node;
        int32_t hand;
    };
    const Case cases[] = {{"HMD1_LeftHand", 0}, {"HMD1_Righthand", 1},  {"righthand", 1},
                          {"HMD1_LeftEye", -1}, {"HMD1_CenterEye", -1}, {"", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(VrJoystickFeed::HandOfNode(c.node), c.hand);
        Source().Reset();
        const float position[3] = {0.25f, -0.5f, 0.75f};
        const float rotation[4] = {0, 2, 0, 2}; // 90 degrees about y, not yet of unit length
        EXPECT_EQ(VrJoystickFeed::ApplyNodePose(Source(), c.node, position, rotation), c.hand >= 0);
        VrPose pose{};
        for (const VrRole role : {VrRole::Left, VrRole::Right})
            EXPECT_EQ(Source().Pose(role, pose), static_cast<int32_t>(role) == c.hand);
        if (c.hand < 0)
            continue;
        Source().Pose(static_cast<VrRole>(c.hand), pose);
        EXPECT_TRUE(pose.rotated);
        EXPECT_FLOAT_EQ(pose.x, 0.25f);
        EXPECT_FLOAT_EQ(pose.z, 0.75f);
        EXPECT_NEAR(pose.qy, std::sqrt(0.5f), 1e-6f);
        EXPECT_NEAR(pose.qw, std::sqrt(0.5f), 1e-6f);
        // Broken poses: NaN places, rotations of no length or not finite; the last good one stays.
        const float badPosition[3] = {nan, 0, 0};
        const float none[4] = {0, 0, 0, 0};
        const float infinite[4] = {0, std::numeric_limits<float>::infinity(), 0, 1};
        VrJoystickFeed::ApplyNodePose(Source(), c.node, badPosition, rotation);
        VrJoystickFeed::ApplyNodePose(Source(), c.node, position, none);
        VrJoystickFeed::ApplyNodePose(Source(), c.node, position, infinite);
        Source().Pose(static_cast<VrRole>(c.hand), pose);
        EXPECT_FLOAT_EQ(pose.x, 0.25f);
        EXPECT_NEAR(pose.qy, std::sqrt(0.5f), 1e-6f);
        EXPECT_FALSE(VrJoystickFeed::ApplyNodePose(Source(), c.node, nullptr, rotation));
    }
}
} // namespace VrJoystickFeedTest
