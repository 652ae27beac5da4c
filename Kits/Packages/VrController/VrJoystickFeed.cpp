#include "Kits/Packages/VrController/VrJoystickFeed.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace VrController
{
namespace VrJoystickFeed
{
namespace
{
constexpr int32_t kHeadsetDevice = 0;

bool NameHolds(const char* name, const char* word)
{
    if (name == nullptr)
        return false;
    std::string lower(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

// The axis's value, or 0 when the frame has none there.
float AxisValue(const VrJoystickFrame& frame, int32_t axis)
{
    if (frame.axes == nullptr || axis < 0 || axis >= frame.axisCount)
        return 0;
    const float value = frame.axes[axis];
    return std::isnan(value) || value >= kNoAxis ? 0 : value;
}

bool ButtonValue(const VrJoystickFrame& frame, int32_t button)
{
    if (frame.buttons == nullptr || button < 0 || button >= frame.buttonCount)
        return false;
    return frame.buttons[button] > 0;
}

void Release(VrInputSource& source, int32_t device)
{
    for (int32_t button : {VrButton::kApplicationMenu, VrButton::kGrip, VrButton::kPad, VrButton::kTrigger})
    {
        source.SetPressed(device, button, false);
        source.SetTouched(device, button, false);
    }
    source.SetAxis(device, 0, 0);
}

void Fill(VrInputSource& source, int32_t device, const VrJoystickFrame& frame, VrRole role)
{
    const HandLayout hand = Layout(role);
    source.SetDeviceClass(device, VrDeviceClass::kController);
    source.SetPressed(device, VrButton::kApplicationMenu, ButtonValue(frame, hand.menuButton));
    source.SetPressed(device, VrButton::kPad, ButtonValue(frame, hand.padPressButton));
    source.SetTouched(device, VrButton::kPad, ButtonValue(frame, hand.padTouchButton));
    const float trigger = AxisValue(frame, hand.triggerAxis);
    source.SetPressed(device, VrButton::kTrigger, trigger > kPressedAbove);
    source.SetTouched(device, VrButton::kTrigger, ButtonValue(frame, hand.triggerTouchButton) || trigger > 0);
    source.SetPressed(device, VrButton::kGrip, AxisValue(frame, hand.gripAxis) > kPressedAbove);
    source.SetAxis(device, AxisValue(frame, hand.padXAxis), AxisValue(frame, hand.padYAxis));
}
} // namespace

HandLayout Layout(VrRole role)
{
    if (role == VrRole::Left)
        return HandLayout{2, 8, 16, 14, 0, 1, 8, 10};
    return HandLayout{0, 9, 17, 15, 3, 4, 9, 11};
}

void Apply(VrInputSource& source, const VrJoystickFrame* frames, int32_t count)
{
    source.BeginFrame();
    source.SetSystemPresent(true);
    source.SetDeviceClass(kHeadsetDevice, VrDeviceClass::kHeadset);
    const int32_t reported = frames == nullptr ? 0 : std::max(0, std::min(count, VrInputSource::kMaxDevices - 1));

    // The hands named first, then the others in order, right first.
    int32_t hands[2] = {-1, -1}; // by role: the frame that holds it
    int32_t roles[VrInputSource::kMaxDevices - 1];
    for (int32_t i = 0; i < reported; ++i)
    {
        roles[i] = -1;
        const bool left = NameHolds(frames[i].name, "left"), right = NameHolds(frames[i].name, "right");
        if (left != right)
        {
            const int32_t role = static_cast<int32_t>(left ? VrRole::Left : VrRole::Right);
            if (hands[role] < 0)
            {
                hands[role] = i;
                roles[i] = role;
            }
        }
    }
    for (int32_t i = 0; i < reported; ++i)
        for (VrRole role : {VrRole::Right, VrRole::Left})
            if (roles[i] < 0 && hands[static_cast<int32_t>(role)] < 0)
            {
                hands[static_cast<int32_t>(role)] = i;
                roles[i] = static_cast<int32_t>(role);
            }

    for (int32_t i = 0; i < reported; ++i)
    {
        const int32_t device = i + 1;
        if (roles[i] < 0)
        {
            // A third controller has no hand: present, but nothing of it is read.
            source.SetDeviceClass(device, VrDeviceClass::kController);
            Release(source, device);
            continue;
        }
        Fill(source, device, frames[i], static_cast<VrRole>(roles[i]));
    }
    for (int32_t device = reported + 1; device < VrInputSource::kMaxDevices; ++device)
    {
        source.SetDeviceClass(device, VrDeviceClass::kInvalid);
        Release(source, device);
    }
    for (VrRole role : {VrRole::Left, VrRole::Right})
    {
        const int32_t frame = hands[static_cast<int32_t>(role)];
        source.AssignController(role, frame < 0 ? -1 : frame + 1);
    }
}

int32_t HandOfNode(const char* nodeName)
{
    if (NameHolds(nodeName, "lefthand"))
        return static_cast<int32_t>(VrRole::Left);
    if (NameHolds(nodeName, "righthand"))
        return static_cast<int32_t>(VrRole::Right);
    return -1;
}

bool ApplyNodePose(VrInputSource& source, const char* nodeName, const float* position, const float* rotation)
{
    const int32_t hand = HandOfNode(nodeName);
    if (hand < 0 || position == nullptr || rotation == nullptr)
        return false;
    VrPose pose{position[0], position[1], position[2]};
    pose.qx = rotation[0];
    pose.qy = rotation[1];
    pose.qz = rotation[2];
    pose.qw = rotation[3];
    pose.rotated = true;
    source.SetPose(static_cast<VrRole>(hand), pose);
    return true;
}
} // namespace VrJoystickFeed
} // namespace VrController
