#pragma once
// plat::Device: what the platform tells about the device, the user's language and the
// application's distribution, each answer made once and kept (safe from any thread).
//
//     int32_t generation = plat::Device::generation();          // 0 on an unknown model
//     int32_t language = plat::Device::systemLanguage();        // 42 when unknown
//     std::string id = plat::Device::vendorIdentifier();        // made once, kept in the container
//
// The hardware model is the machine's own ("x86_64") unless "-device iphone|ipad|small" picks
// one of three fixed models. The system is the simulated phone system: "iOS" with the version
// of "-ios-version" (default "10.0"). The preferred language is the first of the user defaults'
// "AppleLanguages". The pure tables (generation, density, language, fallback fonts, build type,
// reachability, backup flags) are public so that they can be checked case by case.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat
{
class Value;

class Device
{
public:
    // ---- Answers of the running device (cached) ----------------------------------------------
    static std::string hardwareModel();
    static int32_t generation();
    static float screenDensity();
    static bool isIPhone();
    static bool isIPadGeneration(int32_t generation) { return generation == 27 || generation == 30; }
    static std::string deviceName();
    static std::string systemName();
    static std::string systemVersion();
    // The first entry of "AppleLanguages"; empty when there is none.
    static std::string preferredLanguage();
    static int32_t systemLanguage();
    // A random UUID made on first use and kept in the container's Library folder, so it stays
    // the same across runs of the same installation.
    static std::string vendorIdentifier();
    static std::string bundleIdentifier();
    static std::string bundleVersion();
    static int32_t provisioningBuildType();
    static std::string installerStoreName();
    // 0 not reachable, 2 through a local network; never 1 (no carrier network here).
    static int32_t internetReachability();

    // Device-orientation notifications: begin and end nest; generating while begun more often
    // than ended.
    static bool isGeneratingDeviceOrientationNotifications();
    static void beginGeneratingDeviceOrientationNotifications();
    static void endGeneratingDeviceOrientationNotifications();

    // ---- The tables -------------------------------------------------------------------------
    // The model for a "-device" choice; empty for an unknown choice.
    static std::string modelForChoice(std::string_view choice);
    static int32_t generationForModel(std::string_view model);
    static float densityForGeneration(int32_t generation);
    static int32_t languageForCode(std::string_view languageCode);
    // The six fallback font families, ordered for the language.
    static std::array<const char*, 6> fallbackFontsForLanguage(std::string_view languageCode);
    // The fallback families of this desktop (fontconfig names of the Noto and DejaVu faces), the
    // CJK faces first in the order of the language's own script variant (Japanese, Korean,
    // simplified or traditional Chinese); null-terminated.
    static std::array<const char*, 24> desktopFallbackFontsForLanguage(std::string_view languageCode);
    // 0 none, 1 store, 2 development, 3 ad hoc, 4 enterprise; from a profile's bytes (the
    // embedded property list between "<plist" and "</plist>").
    static int32_t buildTypeForProfile(std::string_view profileBytes);
    // Reachability from the interfaces' state: any running, non-loopback interface with an
    // address gives 2, else 0.
    static int32_t reachabilityOfInterfaces();

    // Backup exclusion of a file: the extended attribute "user.com.apple.MobileBackup" set to
    // one byte 1 (exclude) or removed; true when the call succeeded.
    static bool setBackupExclusion(const char* path, bool exclude);
    // The engine's file-flag form: with neither bit 1 nor 8 in the file's flags (or with 1 but
    // not 8 while the requested flags hold neither), nothing is done and the answer is true.
    static bool setFileBackupFlag(const char* path, uint32_t fileFlags, uint32_t flags);

    // Tests: forget every cached answer.
    static void resetCaches();
};
} // namespace plat
