#pragma once
// The VR controller plug-in: the script side of tracked hand controllers over VrInputSource.
//
//     Ref<VrControllerManager> manager = Object::FindObjectOfType<VrControllerManager>();
//     Ref<VrTrackedObject> right = manager->right->GetComponent<VrTrackedObject>();
//     if (right->index != -1)
//         if (Ref<VrControllerDevice> pad = VrControllerInput::Device(right->index))
//             if (pad->GetPressDown(VrButton::kTrigger)) ...
//
// - VrControllerManager: holds the left and right controller objects; every frame, before other
//   behaviours update, it gives their tracked objects the device indices the runtime reports and
//   moves and turns them to the reported poses (local to the rig).
// - VrTrackedObject: a tracked device's object; `index` is its device index, -1 while untracked.
// - VrControllerDevice: one per device index: buttons pressed, pressed and released this frame,
//   touched, touch began and ended, the pad or stick axis, haptic pulses.
// - VrSystemInfo: whether the runtime's system interface exists and a device's class.
// - VrLaserPointer: the beam of a controller, of a settable length.
// With the null VR device (the only one of this build) every index stays -1, the system
// interface is absent and no device reports a press. Main thread only.
#include <cstdint>

#include "Kits/Packages/VrController/VrInputSource.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Array.h"

namespace VrController
{
using scriptrt::Ref;

class VrControllerDevice : public System::Object
{
    SCRIPT_CLASS(VrControllerDevice, System::Object);

public:
    int32_t index;

    bool GetPress(int32_t button) { return VrInputSource::Get().Pressed(index, button); }
    bool GetPressDown(int32_t button) { return VrInputSource::Get().PressedDown(index, button); }
    bool GetPressUp(int32_t button) { return VrInputSource::Get().PressedUp(index, button); }
    bool GetTouch(int32_t button) { return VrInputSource::Get().Touched(index, button); }
    bool GetTouchDown(int32_t button) { return VrInputSource::Get().TouchedDown(index, button); }
    bool GetTouchUp(int32_t button) { return VrInputSource::Get().TouchedUp(index, button); }
    // The two-float axis of the pad or stick (button 32); (0, 0) for any other button.
    QuellinEngine::Vector2 GetAxis(int32_t button);
    // One pulse of `microseconds` on the axis `button` of this device.
    void TriggerHapticPulse(uint16_t microseconds, int32_t button);
};

class VrControllerInput : public System::Object
{
    SCRIPT_CLASS(VrControllerInput, System::Object);

public:
    struct Statics
    {
        Ref<scriptrt::Array<Ref<VrControllerDevice>>> devices;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    // The device object of a device index (the same object each time); null outside the range.
    static Ref<VrControllerDevice> Device(int32_t index);
};

class VrSystemInfo : public System::Object
{
    SCRIPT_CLASS(VrSystemInfo, System::Object);

public:
    static bool IsPresent() { return VrInputSource::Get().SystemPresent(); }
    // The runtime's class of a device index (2 a controller); 0 without a system interface.
    static int32_t GetDeviceClass(int32_t index);
};

class VrTrackedObject : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(VrTrackedObject, QuellinEngine::CodeBehaviour);

public:
    int32_t index;

    void ctor() { index = -1; }
};

class VrControllerManager : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(VrControllerManager, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> left;
    Ref<QuellinEngine::GameObject> right;

    void Update() { Refresh(); }
    // Device indices and poses from the runtime onto the two controllers.
    void Refresh();

private:
    static void RefreshOne(const Ref<QuellinEngine::GameObject>& controller, VrRole role);
};

class VrLaserPointer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(VrLaserPointer, QuellinEngine::CodeBehaviour);

public:
    float beamLength;
    // Optional: stretched along its local z to the beam length.
    Ref<QuellinEngine::Transform> beam;

    void ctor() { beamLength = 100.0f; }
    float get_BeamLength() { return beamLength; }
    void set_BeamLength(float value);
};
} // namespace VrController
