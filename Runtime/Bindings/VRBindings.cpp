// Internal calls of QuellinEngine.VR.VRSettings and QuellinEngine.VR.VRDevice, and the VR settings
// they reach, over the VR device slot.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Bindings/VRSettings.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace VRSettings
{
bool GetEnabled()
{
    const IVRDevice* device = GetVRDeviceInterface();
    return device != nullptr && device->GetEnabled();
}

void SetEnabled(bool enabled)
{
    // Without a device there is nothing to start; the request is not kept for a later one.
    if (IVRDevice* device = GetVRDeviceInterface())
        device->SetEnabled(enabled);
}

float GetRenderScale()
{
    const IVRDevice* device = GetVRDeviceInterface();
    return device != nullptr ? device->GetRenderScale() : 0.0f;
}

void SetRenderScale(float scale)
{
    if (IVRDevice* device = GetVRDeviceInterface())
        device->SetRenderScale(scale);
}
} // namespace VRSettings

namespace
{
bool VRSettings_get_enabled()
{
    return VRSettings::GetEnabled();
}

void VRSettings_set_enabled(bool enabled)
{
    VRSettings::SetEnabled(enabled);
}

float VRSettings_get_renderScale()
{
    return VRSettings::GetRenderScale();
}

void VRSettings_set_renderScale(float scale)
{
    VRSettings::SetRenderScale(scale);
}

ScriptingStringPtr VRDevice_get_model()
{
    const IVRDevice* device = GetVRDeviceInterface();
    return ScriptingStringNew(device != nullptr ? device->GetModel() : "");
}

void VRDevice_INTERNAL_CALL_GetNativePtr(void** out)
{
    const IVRDevice* device = GetVRDeviceInterface();
    *out = device != nullptr ? device->GetNativePtr() : nullptr;
}
} // namespace

void RegisterVRInternalCalls()
{
    RegisterInternalCall("QuellinEngine.VR.VRSettings::get_enabled", &VRSettings_get_enabled);
    RegisterInternalCall("QuellinEngine.VR.VRSettings::set_enabled", &VRSettings_set_enabled);
    RegisterInternalCall("QuellinEngine.VR.VRSettings::get_renderScale", &VRSettings_get_renderScale);
    RegisterInternalCall("QuellinEngine.VR.VRSettings::set_renderScale", &VRSettings_set_renderScale);
    RegisterInternalCall("QuellinEngine.VR.VRDevice::get_model", &VRDevice_get_model);
    RegisterInternalCall("QuellinEngine.VR.VRDevice::INTERNAL_CALL_GetNativePtr", &VRDevice_INTERNAL_CALL_GetNativePtr);
}
