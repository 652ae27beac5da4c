#pragma once
// The test headset: a VR device plug-in of our own, for tests and the VR test player. A static
// initialiser finds the engine's VR registration table and registers "TestHeadset". Its head
// yaws one degree a frame (frames counted by the device's update event); one controller reports
// scripted axes and buttons; when asked, two hand nodes report their poses; every eye texture
// submitted is recorded. The pause and input-block
// answers come from the test or, in the test player, from the input script's lines
// "FRAME vr-pause on|off" and "FRAME vr-block on|off" (the -input-script file of the command line).
// The script plays the controller too: "FRAME vr-axis N VALUE" and "FRAME vr-button N VALUE" set
// one of its axes or buttons from that frame on (the joystick numbers of VrJoystickFeed.h: the
// right hand's trigger is axis 9, its grip axis 11), and "FRAME vr-hand left|right X Y Z QX QY QZ
// QW" turns the hand nodes on and puts that hand at the pose. A line that does not read is skipped.
//
//     TestHeadset::Settings& settings = TestHeadset::GetSettings();
//     settings.acceptedLayouts = 2;                  // the device takes double-wide sets only
//     ... the engine creates and renders to the device ...
//     const TestHeadset::Record& record = TestHeadset::GetRecord();
//     record.submissions.size();                     // two a rendered frame
//
// The accepted layouts default to the environment's QUELLIN_TEST_HEADSET_LAYOUTS (a mask of 1, 2
// and 4), else 1. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Player/VR/VRDeviceRecords.h"

namespace TestHeadset
{
constexpr const char* kName = "TestHeadset";
constexpr uint32_t kEyeSize = 160;

struct Settings
{
    int32_t acceptedLayouts = 1;
    int32_t setCount = 2;
    int32_t mirrorMode = 3;
    bool ready = true;
    bool shouldPause = false;
    bool inputBlocked = false;
    uint32_t eyeSize = kEyeSize; // the eyes' width and height
    bool perEyeCulling = false;  // asks the cameras to cull each eye on its own
    bool occlusionMesh = false;  // supplies a one-triangle mask per eye
    // The controller's values this frame (axis 255 and button -1 carry none); empty name: none.
    std::string controllerName = "Test Headset Controller";
    // Controllers reported with the same values: the first by the name above, the others by it
    // and their number ("Test Headset Controller 2", ...).
    int32_t controllerCount = 1;
    float axes[VRControllerRecord::kAxisCount];
    int8_t buttons[VRControllerRecord::kButtonCount];
    // With hand nodes the device also tracks "HMD1_LeftHand" and "HMD1_Righthand" at these poses
    // (position; rotation x, y, z, w), left first.
    bool handNodes = false;
    float handPositions[2][3] = {{-0.2f, -0.3f, 0.3f}, {0.2f, -0.3f, 0.3f}};
    float handRotations[2][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
    Settings();
};

struct Submission
{
    int32_t eye;
    int32_t set;
    int32_t width;
    int32_t height;
    int32_t frame;
};

struct Record
{
    int32_t initializeCount = 0;
    int32_t frame = 0; // the device's update events so far
    std::vector<int32_t> events;
    std::vector<intptr_t> values;       // the values of the value events (4)
    std::vector<int32_t> occlusionEyes; // the eyes the mask was asked for
    std::vector<Submission> submissions;
    int32_t nodesResets = 0;
    int32_t pauseWaits = 0;
};

Settings& GetSettings();
Record& GetRecord();
// Settings and record back to their start values.
void Reset();
// The yaw of the head at a frame, in degrees.
float HeadYawDegrees(int32_t frame);
// The definition the plug-in registers.
const VRDeviceDefinition& GetDefinition();
// Whether the static initialiser found the table and registered.
bool IsRegistered();
} // namespace TestHeadset
