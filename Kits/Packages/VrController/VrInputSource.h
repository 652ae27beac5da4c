#pragma once
// VrInputSource: the one place a VR runtime writes what the tracked hardware does, frame by
// frame, and the controller plug-in reads it back: which device indices the left and right
// controllers have, per device the buttons pressed and touched, the pad or stick axis and the
// device class, whether the runtime's system interface exists, and the controllers' poses. Haptic
// pulses go the other way and are recorded here for the runtime (and tests) to take.
//
//     VrInputSource& source = VrInputSource::Get();
//     source.BeginFrame();                       // before the engine frame: last frame's state
//     source.SetPressed(3, VrButton::kTrigger, true);
//     ...                                        // the engine frame: GetPressDown(3, 33) is true
//
// The player fills it from the VR device's controllers each frame (VrJoystickFeed); with the null
// device nothing does: no system interface, both controller indices -1, nothing pressed.
// The values are outside data: a NaN axis or pose counts as unmoved (a rotation that is not finite
// or of no length too; a usable one is normalised), an axis beyond +-1 is
// clamped, indices outside 0..kMaxDevices-1 are ignored. Any thread; every operation takes the
// source's lock.
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace VrController
{
// OpenVR button identifiers the game uses.
namespace VrButton
{
constexpr int32_t kApplicationMenu = 1;
constexpr int32_t kGrip = 2;
constexpr int32_t kPad = 32; // touch pad or stick click; also the axis of the pad or stick
constexpr int32_t kTrigger = 33;
} // namespace VrButton

// Tracked-device classes of the runtime.
namespace VrDeviceClass
{
constexpr int32_t kInvalid = 0;
constexpr int32_t kHeadset = 1;
constexpr int32_t kController = 2;
} // namespace VrDeviceClass

// Controller roles: the manager's left and right controller.
enum class VrRole : int32_t
{
    Left = 0,
    Right = 1,
};

// A controller's place relative to the rig and, when `rotated`, its turn (a unit quaternion x, y,
// z, w); a pose without one leaves the controller's rotation alone.
struct VrPose
{
    float x, y, z;
    float qx = 0, qy = 0, qz = 0, qw = 1;
    bool rotated = false;
};

struct VrPulse
{
    int32_t frame;  // the engine frame the pulse was asked in
    int32_t device; // device index
    uint16_t microseconds;
    int32_t axis; // button id of the axis
};

class VrInputSource
{
public:
    static constexpr int32_t kMaxDevices = 16;

    static VrInputSource& Get();

    // Back to the null device's picture: nothing present, nothing pressed, no pulses.
    void Reset();
    // Starts a frame: what is held now becomes the previous frame's state, against which presses
    // and releases of this frame are told.
    void BeginFrame();

    void SetSystemPresent(bool present);
    void SetDeviceClass(int32_t device, int32_t deviceClass);
    // The device index of a controller role; -1 when it is not tracked.
    void AssignController(VrRole role, int32_t device);
    void SetPressed(int32_t device, int32_t button, bool pressed);
    void SetTouched(int32_t device, int32_t button, bool touched);
    void SetAxis(int32_t device, float x, float y);
    void SetPose(VrRole role, VrPose pose);

    bool SystemPresent();
    int32_t DeviceClass(int32_t device);
    int32_t ControllerIndex(VrRole role);
    bool Pressed(int32_t device, int32_t button);
    bool PressedDown(int32_t device, int32_t button);
    bool PressedUp(int32_t device, int32_t button);
    bool Touched(int32_t device, int32_t button);
    bool TouchedDown(int32_t device, int32_t button);
    bool TouchedUp(int32_t device, int32_t button);
    void Axis(int32_t device, float& x, float& y);
    // False while the role has no pose.
    bool Pose(VrRole role, VrPose& pose);

    void RecordPulse(VrPulse pulse);
    // The pulses recorded since the last call, oldest first.
    std::vector<VrPulse> TakePulses();

private:
    struct Device
    {
        uint64_t pressed, wasPressed, touched, wasTouched;
        float axisX, axisY;
        int32_t deviceClass;
    };
    static bool ValidDevice(int32_t device) { return device >= 0 && device < kMaxDevices; }
    static uint64_t Bit(int32_t button) { return button >= 0 && button < 64 ? uint64_t{1} << button : 0; }

    std::mutex lock;
    std::array<Device, kMaxDevices> devices{};
    bool systemPresent = false;
    int32_t controllers[2] = {-1, -1};
    VrPose poses[2] = {};
    bool posed[2] = {false, false};
    std::vector<VrPulse> pulses;
};
} // namespace VrController
