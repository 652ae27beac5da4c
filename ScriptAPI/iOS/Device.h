#pragma once
// QuellinEngine.iOS.Device: the device generation the game picks its quality tier from, and the
// identifier the system gives this application's vendor.
//
//     const DeviceGeneration generation = Device::get_generation();   // iPhone7 with -device iphone
//     Ref<String> vendor = Device::get_vendorIdentifier();            // a UUID, the same every time
#include <cstdint>

#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace QuellinEngine::iOS
{
using scriptrt::Ref;

// The generation codes of the platform layer's model table.
enum class DeviceGeneration : int32_t
{
    Unknown = 0,
    iPhone = 1,
    iPhone3G = 2,
    iPhone3GS = 3,
    iPodTouch1Gen = 4,
    iPodTouch2Gen = 5,
    iPodTouch3Gen = 6,
    iPad1Gen = 7,
    iPhone4 = 8,
    iPodTouch4Gen = 9,
    iPad2Gen = 10,
    iPhone4S = 11,
    iPad3Gen = 12,
    iPhone5 = 13,
    iPodTouch5Gen = 14,
    iPadMini1Gen = 15,
    iPad4Gen = 16,
    iPhone5C = 17,
    iPhone5S = 18,
    iPadAir1 = 19,
    iPadMini2Gen = 20,
    iPhone6 = 21,
    iPhone6Plus = 22,
    iPadMini3Gen = 23,
    iPadAir2 = 24,
    iPhone6S = 25,
    iPhone6SPlus = 26,
    iPadPro1Gen = 27,
    iPadMini4Gen = 28,
    iPhoneSE1Gen = 29,
    iPadPro10Inch1Gen = 30,
    iPhone7 = 31,
    iPhone7Plus = 32,
    iPhoneUnknown = 10001,
    iPadUnknown = 10002,
    iPodTouchUnknown = 10003,
};
SCRIPT_ENUM(DeviceGeneration, "QuellinEngine.iOS", Unknown, iPhone, iPhone3G, iPhone3GS, iPodTouch1Gen, iPodTouch2Gen,
            iPodTouch3Gen, iPad1Gen, iPhone4, iPodTouch4Gen, iPad2Gen, iPhone4S, iPad3Gen, iPhone5, iPodTouch5Gen,
            iPadMini1Gen, iPad4Gen, iPhone5C, iPhone5S, iPadAir1, iPadMini2Gen, iPhone6, iPhone6Plus, iPadMini3Gen,
            iPadAir2, iPhone6S, iPhone6SPlus, iPadPro1Gen, iPadMini4Gen, iPhoneSE1Gen, iPadPro10Inch1Gen, iPhone7,
            iPhone7Plus, iPhoneUnknown, iPadUnknown, iPodTouchUnknown);

class Device : public System::Object
{
    SCRIPT_CLASS(Device, System::Object);

public:
    static DeviceGeneration get_generation();
    static Ref<System::String> get_vendorIdentifier();
};
} // namespace QuellinEngine::iOS
