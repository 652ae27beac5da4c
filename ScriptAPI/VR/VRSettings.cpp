#include "ScriptAPI/VR/VRSettings.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::VR
{
bool VRSettings::get_enabled()
{
    return SCRIPT_ICALL("QuellinEngine.VR.VRSettings::get_enabled()", bool())();
}

void VRSettings::set_enabled(bool value)
{
    SCRIPT_ICALL("QuellinEngine.VR.VRSettings::set_enabled(System.Boolean)", void(bool))(value);
}

float VRSettings::get_renderScale()
{
    return SCRIPT_ICALL("QuellinEngine.VR.VRSettings::get_renderScale()", float())();
}

void VRSettings::set_renderScale(float value)
{
    SCRIPT_ICALL("QuellinEngine.VR.VRSettings::set_renderScale(System.Single)", void(float))(value);
}

Ref<System::String> VRDevice::get_model()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.VR.VRDevice::get_model()", System::String * ())());
}

intptr_t VRDevice::GetNativePtr()
{
    // The call leaves the slot alone when it has nothing to write: start from null.
    intptr_t pointer = 0;
    SCRIPT_ICALL("QuellinEngine.VR.VRDevice::INTERNAL_CALL_GetNativePtr(System.IntPtr&)", void(intptr_t*))(&pointer);
    return pointer;
}
} // namespace QuellinEngine::VR

SCRIPT_REFLECT(QuellinEngine::VR::VRSettings, "QuellinEngine.VR", SCRIPT_PROPERTY(enabled),
               SCRIPT_PROPERTY(renderScale));
SCRIPT_REFLECT(QuellinEngine::VR::VRDevice, "QuellinEngine.VR", SCRIPT_PROPERTY(model), SCRIPT_METHOD(GetNativePtr));
