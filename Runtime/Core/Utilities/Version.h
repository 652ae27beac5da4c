#pragma once
// Version: an engine version such as "5.5.0p2": major, minor, patch, release type
// ("a" 0, "b" 1, "f" 2, "p" 3, "x" 4) and release number.
//
//     Version v = Version::Parse("2017.1");              // 2017, 1, 0, 2 ("f"), 0
//     if (Version::Compare(v, GetEngineVersion())) ...   // v is older than this engine

#include <cstdint>

struct Version
{
    enum ReleaseType : int32_t
    {
        kAlpha = 0,
        kBeta = 1,
        kFinal = 2,
        kPatch = 3,
        kExperimental = 4,
    };

    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    int32_t releaseType = 0;
    int32_t releaseNumber = 0;

    // Parses "major[.minor[.patch]][type[number]]"; missing parts are 0, a missing type is
    // "f", "x" ends the text. Bad text logs "Invalid version provided - ..." and keeps the
    // fields parsed before the fault, the rest 0. `succeeded` (optional) reports which.
    static Version Parse(const char* text, bool* succeeded = nullptr);
    // True when a is older than b: the fields compared in order, the first difference decides.
    static bool Compare(const Version& a, const Version& b);

    bool operator==(const Version&) const = default;
};

// This engine's version, "5.5.0p2".
const Version& GetEngineVersion();
