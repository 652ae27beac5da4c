#include "Kits/SystemShell/UIKit/SystemFonts.h"

#include <cstring>
#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace
{
// The platform's file-system representation buffer: a path must fit with its terminator.
constexpr size_t kPathBufferSize = 256;

std::string StringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return {};
    return reinterpret_cast<const char*>(value);
}

bool HasFamily(FcPattern* pattern, const char* family)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (value != nullptr && strcasecmp(reinterpret_cast<const char*>(value), family) == 0)
            return true;
    return false;
}

SystemFontInfo Lookup(FcConfig* config, const char* family, bool bold, bool italic)
{
    SystemFontInfo info;
    if (family == nullptr || family[0] == '\0')
        return info;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return info;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return info;
    // fontconfig always answers some font: only one of the asked family counts.
    if (HasFamily(match, family))
    {
        info.name = StringOf(match, FC_POSTSCRIPT_NAME);
        if (info.name.empty())
            info.name = StringOf(match, FC_FULLNAME);
        info.family = StringOf(match, FC_FAMILY);
        info.style = StringOf(match, FC_STYLE);
        const std::string path = StringOf(match, FC_FILE);
        if (path.size() < kPathBufferSize)
            info.path = path;
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        info.bold = weight >= FC_WEIGHT_BOLD;
        info.italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return info;
}

// The system configuration the lookup owns: loaded on first use (the standard configuration files
// and fonts), and released at exit together with fontconfig's own state, so that nothing the
// lookup made is left for a leak checker. Asking with a null configuration instead would make
// fontconfig load an implicit default that is never freed.
class SystemConfiguration
{
public:
    SystemConfiguration() : m_Config(FcInitLoadConfigAndFonts()) {}
    ~SystemConfiguration()
    {
        if (m_Config != nullptr)
            FcConfigDestroy(m_Config);
        FcFini();
    }
    SystemConfiguration(const SystemConfiguration&) = delete;
    SystemConfiguration& operator=(const SystemConfiguration&) = delete;

    FcConfig* Get() const { return m_Config; }

private:
    FcConfig* m_Config;
};
} // namespace

SystemFontInfo FindSystemFont(const char* family, bool bold, bool italic)
{
    static const SystemConfiguration configuration;
    if (configuration.Get() == nullptr)
        return {};
    return Lookup(configuration.Get(), family, bold, italic);
}

SystemFontInfo FindSystemFontInConfiguration(const char* configurationFile, const char* family, bool bold, bool italic)
{
    if (configurationFile == nullptr)
        return {};
    FcConfig* config = FcConfigCreate();
    if (config == nullptr)
        return {};
    SystemFontInfo info;
    if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(configurationFile), FcTrue) &&
        FcConfigBuildFonts(config))
        info = Lookup(config, family, bold, italic);
    FcConfigDestroy(config);
    return info;
}
