#pragma once
// VRSettings: the VR settings scripts change, over the VR device of the optional module slots
// (GetVRDeviceInterface). Without a device (this build registers none) VR reads as off with a
// render scale of 0, and changes are dropped.
//
//     VRSettings::SetEnabled(false);
//     float scale = VRSettings::GetRenderScale();    // 0 without a device
//
// Main thread only.

namespace VRSettings
{
bool GetEnabled();
// Passed to the device, which starts or stops rendering when the value changes.
void SetEnabled(bool enabled);
float GetRenderScale();
void SetRenderScale(float scale);
} // namespace VRSettings
