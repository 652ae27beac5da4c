#include "Runtime/Assets/Misc/SystemInformation.h"

namespace
{
// One code per value: the language detection also accepts "iw", "in", "nb" and "sr", but the
// codes handed out are the current ones.
const char* const kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
};
constexpr int32_t kLanguageCodeCount = static_cast<int32_t>(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]));
static_assert(kLanguageCodeCount == 40, "language values 0 to 39");
} // namespace

int32_t GetRuntimePlatform()
{
    return kRuntimePlatformIPhonePlayer;
}

EngineString GetPlatformName()
{
    return EngineString("iPhonePlayer");
}

bool SupportsAccelerometer()
{
    return true;
}

bool SupportsLocationService()
{
    return true;
}

EngineString SystemLanguageToCode(int32_t language)
{
    if (language < 0 || language >= kLanguageCodeCount)
        return EngineString();
    return EngineString(kLanguageCodes[language]);
}

int32_t SystemInfo::GetOperatingSystemFamily()
{
    return 0;
}
