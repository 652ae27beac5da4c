#include "Kits/Packages/VrController/VrController.h"

#include <cmath>

#include "ScriptAPI/DefaultExecutionOrder.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace VrController
{
using QuellinEngine::GameObject;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;

Vector2 VrControllerDevice::GetAxis(int32_t button)
{
    if (button != VrButton::kPad)
        return Vector2{0, 0};
    float x = 0, y = 0;
    VrInputSource::Get().Axis(index, x, y);
    return Vector2{x, y};
}

void VrControllerDevice::TriggerHapticPulse(uint16_t microseconds, int32_t button)
{
    VrInputSource::Get().RecordPulse(VrPulse{QuellinEngine::Time::get_frameCount(), index, microseconds, button});
}

Ref<VrControllerDevice> VrControllerInput::Device(int32_t index)
{
    if (index < 0 || index >= VrInputSource::kMaxDevices)
        return nullptr;
    Statics& s = S();
    if (s.devices == nullptr)
        s.devices = scriptrt::Array<Ref<VrControllerDevice>>::New(VrInputSource::kMaxDevices);
    Ref<VrControllerDevice>& slot = (*s.devices)[index];
    if (slot == nullptr)
    {
        Ref<VrControllerDevice> device = VrControllerDevice::New();
        device->index = index;
        slot = device;
    }
    return slot;
}

int32_t VrSystemInfo::GetDeviceClass(int32_t index)
{
    VrInputSource& source = VrInputSource::Get();
    return source.SystemPresent() ? source.DeviceClass(index) : VrDeviceClass::kInvalid;
}

void VrControllerManager::Refresh()
{
    RefreshOne(left, VrRole::Left);
    RefreshOne(right, VrRole::Right);
}

void VrControllerManager::RefreshOne(const Ref<GameObject>& controller, VrRole role)
{
    if (controller == nullptr)
        return;
    VrInputSource& source = VrInputSource::Get();
    if (Ref<VrTrackedObject> tracked = controller->GetComponent<VrTrackedObject>())
        tracked->index = source.ControllerIndex(role);
    VrPose pose{};
    if (!source.Pose(role, pose))
        return;
    Ref<QuellinEngine::Transform> place = controller->get_transform();
    place->set_localPosition(Vector3{pose.x, pose.y, pose.z});
    if (pose.rotated)
        place->set_localRotation(QuellinEngine::Quaternion{pose.qx, pose.qy, pose.qz, pose.qw});
}

void VrLaserPointer::set_BeamLength(float value)
{
    if (std::isnan(value))
        return;
    beamLength = value;
    if (beam != nullptr)
    {
        Vector3 scale = beam->get_localScale();
        beam->set_localScale(Vector3{scale.x, scale.y, value});
        beam->set_localPosition(Vector3{0, 0, value * 0.5f});
    }
}
} // namespace VrController

SCRIPT_REFLECT(VrController::VrControllerDevice, "VrController", SCRIPT_FIELD(index), SCRIPT_METHOD(GetPress),
               SCRIPT_METHOD(GetPressDown), SCRIPT_METHOD(GetPressUp), SCRIPT_METHOD(GetTouch),
               SCRIPT_METHOD(GetTouchDown), SCRIPT_METHOD(GetTouchUp), SCRIPT_METHOD(GetAxis),
               SCRIPT_METHOD(TriggerHapticPulse));
SCRIPT_REFLECT(VrController::VrControllerInput, "VrController", SCRIPT_STATIC_FIELD(devices), SCRIPT_METHOD(Device));
SCRIPT_REFLECT(VrController::VrSystemInfo, "VrController", SCRIPT_METHOD(IsPresent), SCRIPT_METHOD(GetDeviceClass));
SCRIPT_REFLECT(VrController::VrTrackedObject, "VrController", SCRIPT_FIELD(index));
// The manager updates first, so every behaviour of the frame sees this frame's indices and poses.
SCRIPT_REFLECT(VrController::VrControllerManager, "VrController",
               SCRIPT_ATTR(QuellinEngine::DefaultExecutionOrder, -1000), SCRIPT_FIELD(left), SCRIPT_FIELD(right),
               SCRIPT_METHOD(Refresh));
SCRIPT_REFLECT(VrController::VrLaserPointer, "VrController", SCRIPT_FIELD(beamLength), SCRIPT_FIELD(beam),
               SCRIPT_PROPERTY(BeamLength));
