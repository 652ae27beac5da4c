#pragma once
// QuellinEngine.VR.VRSettings and QuellinEngine.VR.VRDevice: VR on and off, the eye textures'
// render scale, and the device's model and native handle. Without a VR device (the player links
// no device plug-in) VR reads as off, the scale as 0, the model as "" and the handle as null;
// changes are dropped.
//
//     VRSettings::set_enabled(false);
//     if (VRDevice::get_model()->get_Length() == 0) ...   // no headset
#include <cstdint>

#include "scriptrt/String.h"

namespace QuellinEngine::VR
{
using scriptrt::Ref;

class VRSettings : public System::Object
{
    SCRIPT_CLASS(VRSettings, System::Object);

public:
    static bool get_enabled();
    static void set_enabled(bool value);
    static float get_renderScale();
    static void set_renderScale(float value);
};

class VRDevice : public System::Object
{
    SCRIPT_CLASS(VRDevice, System::Object);

public:
    static Ref<System::String> get_model();
    static intptr_t GetNativePtr();
};
} // namespace QuellinEngine::VR
