#pragma once
// Constant facts about this player for the script API and the analytics and connect clients: the
// runtime-platform code, the platform name, the operating-system family, two capabilities, and
// the two-letter code of a system-language value.
//
//     EngineString code = SystemLanguageToCode(GetSystemLanguage());   // "en", or "" when unknown
//     if (GetRuntimePlatform() == kRuntimePlatformIPhonePlayer) ...

#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"

enum
{
    kRuntimePlatformIPhonePlayer = 8,
};

// 8: this player presents itself as the phone player.
int32_t GetRuntimePlatform();
// "iPhonePlayer".
EngineString GetPlatformName();
bool SupportsAccelerometer();
bool SupportsLocationService();
// Two lower-case letters for the language values 0 to 39; "" for every other value (the two
// Chinese script variants 40 and 41, the unknown value 42, negatives).
EngineString SystemLanguageToCode(int32_t language);

namespace SystemInfo
{
// 0: "other" (the phone system is none of the desktop families).
int32_t GetOperatingSystemFamily();
} // namespace SystemInfo
