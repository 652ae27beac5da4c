#include "ScriptAPI/iOS/Device.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::iOS
{
DeviceGeneration Device::get_generation()
{
    return DeviceGeneration(SCRIPT_ICALL("QuellinEngine.iOS.Device::get_generation()", int32_t())());
}

Ref<System::String> Device::get_vendorIdentifier()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.iOS.Device::get_vendorIdentifier()", System::String * ())());
}
} // namespace QuellinEngine::iOS

SCRIPT_REFLECT(QuellinEngine::iOS::Device, "QuellinEngine.iOS", SCRIPT_PROPERTY(generation),
               SCRIPT_PROPERTY(vendorIdentifier));
