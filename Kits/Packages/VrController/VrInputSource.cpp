#include "Kits/Packages/VrController/VrInputSource.h"

#include <cmath>

namespace VrController
{
namespace
{
float ClampAxis(float value)
{
    return value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
}
} // namespace

VrInputSource& VrInputSource::Get()
{
    static VrInputSource source;
    return source;
}

void VrInputSource::Reset()
{
    std::lock_guard<std::mutex> hold(lock);
    devices = {};
    systemPresent = false;
    controllers[0] = controllers[1] = -1;
    posed[0] = posed[1] = false;
    pulses.clear();
}

void VrInputSource::BeginFrame()
{
    std::lock_guard<std::mutex> hold(lock);
    for (Device& d : devices)
    {
        d.wasPressed = d.pressed;
        d.wasTouched = d.touched;
    }
}

void VrInputSource::SetSystemPresent(bool present)
{
    std::lock_guard<std::mutex> hold(lock);
    systemPresent = present;
}

void VrInputSource::SetDeviceClass(int32_t device, int32_t deviceClass)
{
    std::lock_guard<std::mutex> hold(lock);
    if (ValidDevice(device))
        devices[device].deviceClass = deviceClass;
}

void VrInputSource::AssignController(VrRole role, int32_t device)
{
    std::lock_guard<std::mutex> hold(lock);
    controllers[static_cast<int32_t>(role) & 1] = ValidDevice(device) ? device : -1;
}

void VrInputSource::SetPressed(int32_t device, int32_t button, bool pressed)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!ValidDevice(device))
        return;
    Device& d = devices[device];
    d.pressed = pressed ? d.pressed | Bit(button) : d.pressed & ~Bit(button);
}

void VrInputSource::SetTouched(int32_t device, int32_t button, bool touched)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!ValidDevice(device))
        return;
    Device& d = devices[device];
    d.touched = touched ? d.touched | Bit(button) : d.touched & ~Bit(button);
}

void VrInputSource::SetAxis(int32_t device, float x, float y)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!ValidDevice(device))
        return;
    // A NaN component leaves that component where it was.
    if (!std::isnan(x))
        devices[device].axisX = ClampAxis(x);
    if (!std::isnan(y))
        devices[device].axisY = ClampAxis(y);
}

void VrInputSource::SetPose(VrRole role, VrPose pose)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!std::isfinite(pose.x) || !std::isfinite(pose.y) || !std::isfinite(pose.z))
        return; // a broken pose keeps the last good one
    if (pose.rotated)
    {
        const float length = std::sqrt(pose.qx * pose.qx + pose.qy * pose.qy + pose.qz * pose.qz + pose.qw * pose.qw);
        if (!std::isfinite(length) || length < 1e-6f)
            return;
        pose.qx /= length;
        pose.qy /= length;
        pose.qz /= length;
        pose.qw /= length;
    }
    const int32_t r = static_cast<int32_t>(role) & 1;
    poses[r] = pose;
    posed[r] = true;
}

bool VrInputSource::SystemPresent()
{
    std::lock_guard<std::mutex> hold(lock);
    return systemPresent;
}

int32_t VrInputSource::DeviceClass(int32_t device)
{
    std::lock_guard<std::mutex> hold(lock);
    return ValidDevice(device) ? devices[device].deviceClass : VrDeviceClass::kInvalid;
}

int32_t VrInputSource::ControllerIndex(VrRole role)
{
    std::lock_guard<std::mutex> hold(lock);
    return controllers[static_cast<int32_t>(role) & 1];
}

bool VrInputSource::Pressed(int32_t device, int32_t button)
{
    std::lock_guard<std::mutex> hold(lock);
    return ValidDevice(device) && (devices[device].pressed & Bit(button)) != 0;
}

bool VrInputSource::PressedDown(int32_t device, int32_t button)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!ValidDevice(device))
        return false;
    const Device& d = devices[device];
    return (d.pressed & Bit(button)) != 0 && (d.wasPressed & Bit(button)) == 0;
}

bool VrInputSource::PressedUp(int32_t device, int32_t button)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!ValidDevice(device))
        return false;
    const Device& d = devices[device];
    return (d.pressed & Bit(button)) == 0 && (d.wasPressed & Bit(button)) != 0;
}

bool VrInputSource::Touched(int32_t device, int32_t button)
{
    std::lock_guard<std::mutex> hold(lock);
    return ValidDevice(device) && (devices[device].touched & Bit(button)) != 0;
}

bool VrInputSource::TouchedDown(int32_t device, int32_t button)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!ValidDevice(device))
        return false;
    const Device& d = devices[device];
    return (d.touched & Bit(button)) != 0 && (d.wasTouched & Bit(button)) == 0;
}

bool VrInputSource::TouchedUp(int32_t device, int32_t button)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!ValidDevice(device))
        return false;
    const Device& d = devices[device];
    return (d.touched & Bit(button)) == 0 && (d.wasTouched & Bit(button)) != 0;
}

void VrInputSource::Axis(int32_t device, float& x, float& y)
{
    std::lock_guard<std::mutex> hold(lock);
    x = ValidDevice(device) ? devices[device].axisX : 0.0f;
    y = ValidDevice(device) ? devices[device].axisY : 0.0f;
}

bool VrInputSource::Pose(VrRole role, VrPose& pose)
{
    std::lock_guard<std::mutex> hold(lock);
    const int32_t r = static_cast<int32_t>(role) & 1;
    pose = poses[r];
    return posed[r];
}

void VrInputSource::RecordPulse(VrPulse pulse)
{
    std::lock_guard<std::mutex> hold(lock);
    pulses.push_back(pulse);
}

std::vector<VrPulse> VrInputSource::TakePulses()
{
    std::lock_guard<std::mutex> hold(lock);
    std::vector<VrPulse> taken;
    taken.swap(pulses);
    return taken;
}
} // namespace VrController
