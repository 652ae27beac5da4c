#pragma once
// VrJoystickFeed: fills the input source from a VR device's controllers as the device reports
// them each frame, as joysticks: a name, up to 28 axes and up to 20 buttons per controller.
//
//     VrJoystickFrame frames[2] = {{"Headset Controller - Left", axes, 28, buttons, 20}, ...};
//     VrJoystickFeed::Apply(VrInputSource::Get(), frames, 2);   // once a frame, before the game
//
// The headset is device 0; the controllers are devices 1, 2, ... in the order reported (at most
// kMaxDevices - 1). A name holding "left" or "right" (any case) takes that hand; the others take
// the free hands in order, right first. A hand no controller took is untracked (index -1), so a
// controller that stops reporting lets its hand go in the same frame.
//
// The joystick layout is the common one of tracked hand controllers, each hand on its own
// numbers (axes counted from 0):
//
//     hand    menu  pad press  pad touch  trigger touch  pad x, y  trigger  grip
//     left    2     8          16         14             0, 1      8        10
//     right   0     9          17         15             3, 4      9        11
//
// The trigger and grip are pressed while their axis is above one half. An axis of 255 (the
// device's "none") or NaN leaves that value unmoved at 0; a button below 0 is "none", released.
// The frame's presses are told against the previous Apply (Apply starts the source's frame).
// The controllers' poses come from the device's tracked hand nodes (ApplyNodePose), each frame
// after Apply.
#include <cstdint>

#include "Kits/Packages/VrController/VrInputSource.h"

namespace VrController
{
struct VrJoystickFrame
{
    const char* name;
    const float* axes;
    int32_t axisCount;
    const int8_t* buttons;
    int32_t buttonCount;
};

namespace VrJoystickFeed
{
constexpr float kNoAxis = 255.0f;
constexpr float kPressedAbove = 0.5f;

// The joystick numbers of one hand.
struct HandLayout
{
    int32_t menuButton, padPressButton, padTouchButton, triggerTouchButton;
    int32_t padXAxis, padYAxis, triggerAxis, gripAxis;
};
HandLayout Layout(VrRole role);

void Apply(VrInputSource& source, const VrJoystickFrame* frames, int32_t count);

// The hand a tracked node's name stands for ("...LeftHand", "...RightHand", any case); -1 for any
// other node (the eyes, the head).
int32_t HandOfNode(const char* nodeName);
// A tracked hand node's pose (its position and rotation x, y, z, w as the device reports them,
// local to the rig) onto that hand's controller; false, nothing changed, for a node of no hand.
// A pose that is not finite keeps the hand's last one.
bool ApplyNodePose(VrInputSource& source, const char* nodeName, const float* position, const float* rotation);
} // namespace VrJoystickFeed
} // namespace VrController
