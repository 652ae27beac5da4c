#include "Kits/SystemShell/UIKit/Device.h"

#include <atomic>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <optional>
#include <sstream>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/PropertyList.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"
#include "Kits/SystemShell/Foundation/Value.h"

namespace plat
{
namespace
{
constexpr const char* kBackupAttribute = "user.com.apple.MobileBackup";

// Every cached answer, filled once under the lock: the engine asks from the main thread and
// the cloud client from its own.
struct Caches
{
    std::mutex lock;
    std::optional<std::string> model;
    std::optional<int32_t> generation;
    std::optional<std::string> deviceName;
    std::optional<std::string> preferredLanguage;
    std::optional<int32_t> language;
    std::optional<std::string> vendorIdentifier;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> bundleVersion;
    std::optional<int32_t> buildType;
};

Caches& GetCaches()
{
    static Caches* s_Caches = new Caches();
    return *s_Caches;
}

template<class T, class Make>
T Cached(std::optional<T>& slot, Make make)
{
    Caches& caches = GetCaches();
    std::lock_guard<std::mutex> guard(caches.lock);
    if (!slot)
        slot = make();
    return *slot;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The number after the comma, as atoi reads it.
int NumberAfterComma(std::string_view model)
{
    const size_t comma = model.find(',');
    if (comma == std::string_view::npos)
        return 0;
    return std::atoi(std::string(model.substr(comma + 1)).c_str());
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

// ---- Tables -------------------------------------------------------------------------------------

std::string Device::modelForChoice(std::string_view choice)
{
    if (choice == "iphone")
        return "iPhone9,1";
    if (choice == "ipad")
        return "iPad6,7";
    if (choice == "small")
        return "iPhone8,4";
    return {};
}

int32_t Device::generationForModel(std::string_view model)
{
    const int number = NumberAfterComma(model);
    if (model == "iPhone2,1")
        return 3;
    if (StartsWith(model, "iPhone3,"))
        return 8;
    if (StartsWith(model, "iPhone4,"))
        return 11;
    if (StartsWith(model, "iPhone5,"))
        return number > 2 ? 17 : 13;
    if (StartsWith(model, "iPhone6,"))
        return 18;
    if (StartsWith(model, "iPhone7,2"))
        return 21;
    if (StartsWith(model, "iPhone7,1"))
        return 22;
    if (StartsWith(model, "iPhone8,1"))
        return 25;
    if (StartsWith(model, "iPhone8,2"))
        return 26;
    if (StartsWith(model, "iPhone8,4"))
        return 29;
    if (StartsWith(model, "iPhone9,1") || StartsWith(model, "iPhone9,3"))
        return 31;
    if (StartsWith(model, "iPhone9,2") || StartsWith(model, "iPhone9,4"))
        return 32;
    if (model == "iPod4,1")
        return 9;
    if (StartsWith(model, "iPod5,"))
        return 14;
    if (StartsWith(model, "iPad2,"))
        return number > 4 ? 15 : 10;
    if (StartsWith(model, "iPad3,"))
        return number > 3 ? 16 : 12;
    if (StartsWith(model, "iPad4,"))
        return number >= 7 ? 23 : (number < 4 ? 19 : 20);
    if (StartsWith(model, "iPad5,") && number >= 1)
        return number <= 2 ? 28 : 24;
    if (StartsWith(model, "iPad6,") && (number == 7 || number == 8))
        return 27;
    if (StartsWith(model, "iPad6,") && (number == 3 || number == 4))
        return 30;
    if (StartsWith(model, "iPhone"))
        return 10001;
    if (StartsWith(model, "iPad"))
        return 10002;
    if (StartsWith(model, "iPod"))
        return 10003;
    return 0;
}

float Device::densityForGeneration(int32_t generation)
{
    switch (generation)
    {
        case 3:
        case 15: return 163.0f;
        case 8:
        case 9:
        case 11:
        case 13:
        case 14:
        case 17:
        case 18:
        case 20:
        case 21:
        case 23:
        case 25:
        case 28:
        case 29:
        case 31:
        case 10001:
        case 10003: return 326.0f;
        case 10: return 132.0f;
        case 12:
        case 16:
        case 19:
        case 24:
        case 27:
        case 30:
        case 10002: return 264.0f;
        case 22:
        case 26:
        case 32: return 401.0f;
        default: return 0.0f;
    }
}

int32_t Device::languageForCode(std::string_view code)
{
    if (StartsWith(code, "zh-Hans"))
        return 40;
    if (StartsWith(code, "zh-Hant") || StartsWith(code, "zh-HK"))
        return 41;
    if (code.size() < 2)
        return 42;
    static const struct
    {
        const char* code;
        int32_t value;
    } kLanguages[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
        {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
        {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
        {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
        {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    const std::string_view first = code.substr(0, 2);
    for (const auto& language : kLanguages)
        if (first == language.code)
            return language.value;
    return 42;
}

std::array<const char*, 6> Device::fallbackFontsForLanguage(std::string_view code)
{
    if (StartsWith(code, "ko"))
        return {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", ".Sukhumvit Set UI",
                "AppleGothic"};
    if (StartsWith(code, "zh"))
        return {"Heiti TC",          "Heiti SC",   "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo",
                ".Sukhumvit Set UI", "AppleGothic"};
    return {"Hiragino Kaku Gothic ProN", "Heiti TC",          "Heiti SC",
            "Apple SD Gothic Neo",       ".Sukhumvit Set UI", "AppleGothic"};
}

std::array<const char*, 24> Device::desktopFallbackFontsForLanguage(std::string_view code)
{
    // Each Noto CJK face holds every ideograph, drawn as its own region writes it: the language
    // picks which comes first.
    std::array<const char*, 4> cjk = {"Noto Sans CJK JP", "Noto Sans CJK KR", "Noto Sans CJK SC", "Noto Sans CJK TC"};
    const bool traditional = code.find("Hant") != std::string_view::npos || code.find("TW") != std::string_view::npos ||
                             code.find("HK") != std::string_view::npos || code.find("MO") != std::string_view::npos;
    if (StartsWith(code, "ko"))
        cjk = {"Noto Sans CJK KR", "Noto Sans CJK JP", "Noto Sans CJK SC", "Noto Sans CJK TC"};
    else if (StartsWith(code, "zh") && traditional)
        cjk = {"Noto Sans CJK TC", "Noto Sans CJK SC", "Noto Sans CJK JP", "Noto Sans CJK KR"};
    else if (StartsWith(code, "zh"))
        cjk = {"Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK JP", "Noto Sans CJK KR"};
    return {"Noto Sans",
            "DejaVu Sans",
            cjk[0],
            cjk[1],
            cjk[2],
            cjk[3],
            "Noto Sans Arabic",
            "Noto Naskh Arabic",
            "Noto Sans Hebrew",
            "Noto Sans Devanagari",
            "Noto Sans Bengali",
            "Noto Sans Tamil",
            "Noto Sans Telugu",
            "Noto Sans Thai",
            "Noto Sans Lao",
            "Noto Sans Khmer",
            "Noto Sans Myanmar",
            "Noto Sans Sinhala",
            "Noto Sans Georgian",
            "Noto Sans Armenian",
            "Noto Sans Ethiopic",
            "Noto Sans Symbols",
            "Noto Sans Symbols2",
            nullptr};
}

int32_t Device::buildTypeForProfile(std::string_view bytes)
{
    // The profile is a signed envelope around an XML property list: take the list out.
    const size_t start = bytes.find("<plist");
    if (start == std::string_view::npos)
        return 0;
    const size_t end = bytes.find("</plist>", start);
    if (end == std::string_view::npos)
        return 0;
    std::string xml(bytes.substr(start, end - start));
    xml += "</plist>";
    Value profile;
    if (!PropertyList::read(xml, profile, nullptr) || !profile.isDictionary())
        return 0;
    int32_t type = 1;
    const Value* all = profile.objectForKey("ProvisionsAllDevices");
    const Value* devices = profile.objectForKey("ProvisionedDevices");
    if (all != nullptr && all->isNumber() && all->boolValue())
        type = 4;
    else if (devices != nullptr && devices->isArray() && !devices->arrayValue().empty())
    {
        const Value* entitlements = profile.objectForKey("Entitlements");
        const Value* taskAllow = entitlements != nullptr ? entitlements->objectForKey("get-task-allow") : nullptr;
        type = taskAllow != nullptr && taskAllow->isNumber() && taskAllow->boolValue() ? 2 : 3;
    }
    return type;
}

int32_t Device::reachabilityOfInterfaces()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    int32_t reachability = 0;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        const unsigned flags = entry->ifa_flags;
        if (entry->ifa_addr == nullptr || (flags & IFF_LOOPBACK) != 0 || (flags & IFF_UP) == 0 ||
            (flags & IFF_RUNNING) == 0)
            continue;
        const int family = entry->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6)
        {
            reachability = 2;
            break;
        }
    }
    freeifaddrs(list);
    return reachability;
}

bool Device::setBackupExclusion(const char* path, bool exclude)
{
    if (path == nullptr)
        return false;
    if (exclude)
    {
        const unsigned char one = 1;
        return setxattr(path, kBackupAttribute, &one, 1, 0) == 0;
    }
    return removexattr(path, kBackupAttribute) == 0;
}

bool Device::setFileBackupFlag(const char* path, uint32_t fileFlags, uint32_t flags)
{
    const bool fileHas1 = (fileFlags & 1u) != 0;
    const bool fileHas8 = (fileFlags & 8u) != 0;
    const bool requested = (flags & (1u | 8u)) != 0;
    if (!fileHas1 && !fileHas8)
        return true;
    if (fileHas1 && !fileHas8 && !requested)
        return true;
    return setBackupExclusion(path, requested);
}

// ---- Answers of the running device -------------------------------------------------------------

std::string Device::hardwareModel()
{
    return Cached(GetCaches().model, [] {
        const std::string chosen = modelForChoice(ProcessInfo::argumentValue("device"));
        if (!chosen.empty())
            return chosen;
        utsname name{};
        return uname(&name) == 0 ? std::string(name.machine) : std::string();
    });
}

int32_t Device::generation()
{
    const std::string model = hardwareModel();
    return Cached(GetCaches().generation, [&] { return generationForModel(model); });
}

float Device::screenDensity()
{
    return densityForGeneration(generation());
}

bool Device::isIPhone()
{
    return StartsWith(hardwareModel(), "iPhone");
}

std::string Device::deviceName()
{
    return Cached(GetCaches().deviceName, [] {
        char host[256] = {};
        return gethostname(host, sizeof(host) - 1) == 0 ? std::string(host) : std::string();
    });
}

std::string Device::systemName()
{
    return "iOS";
}

std::string Device::systemVersion()
{
    const std::string version = ProcessInfo::argumentValue("ios-version");
    return version.empty() ? "10.0" : version;
}

std::string Device::preferredLanguage()
{
    return Cached(GetCaches().preferredLanguage, [] {
        const Value languages = UserDefaults::standardUserDefaults().arrayForKey("AppleLanguages");
        if (!languages.isArray() || languages.arrayValue().empty() || !languages.arrayValue()[0].isString())
            return std::string();
        return languages.arrayValue()[0].stringValue();
    });
}

int32_t Device::systemLanguage()
{
    const std::string language = preferredLanguage();
    return Cached(GetCaches().language, [&] { return languageForCode(language); });
}

std::string Device::vendorIdentifier()
{
    return Cached(GetCaches().vendorIdentifier, [] {
        const std::string library = Container::libraryPath();
        const std::string path = library.empty() ? std::string() : library + "/vendor-identifier";
        if (!path.empty())
        {
            std::string kept = ReadWholeFile(path);
            uuid_t parsed;
            if (kept.size() >= 36 && uuid_parse(kept.substr(0, 36).c_str(), parsed) == 0)
                return kept.substr(0, 36);
        }
        uuid_t made;
        uuid_generate_random(made);
        char text[37] = {};
        uuid_unparse_upper(made, text);
        if (!path.empty() && Container::createFolders())
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text << '\n';
        }
        return std::string(text);
    });
}

std::string Device::bundleIdentifier()
{
    Caches& caches = GetCaches();
    {
        std::lock_guard<std::mutex> guard(caches.lock);
        if (caches.bundleIdentifier)
            return *caches.bundleIdentifier;
    }
    const std::shared_ptr<Bundle> bundle = Bundle::mainBundle();
    const std::string identifier = bundle ? bundle->bundleIdentifier() : std::string();
    // Kept once known; asked again while empty.
    if (!identifier.empty())
    {
        std::lock_guard<std::mutex> guard(caches.lock);
        caches.bundleIdentifier = identifier;
    }
    return identifier;
}

std::string Device::bundleVersion()
{
    Caches& caches = GetCaches();
    {
        std::lock_guard<std::mutex> guard(caches.lock);
        if (caches.bundleVersion)
            return *caches.bundleVersion;
    }
    std::string version;
    if (const std::shared_ptr<Bundle> bundle = Bundle::mainBundle())
    {
        const Value* shortVersion = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString");
        const Value* longVersion = bundle->objectForInfoDictionaryKey("CFBundleVersion");
        if (shortVersion != nullptr && shortVersion->isString())
            version = shortVersion->stringValue();
        else if (longVersion != nullptr && longVersion->isString())
            version = longVersion->stringValue();
    }
    if (!version.empty())
    {
        std::lock_guard<std::mutex> guard(caches.lock);
        caches.bundleVersion = version;
    }
    return version;
}

int32_t Device::provisioningBuildType()
{
    return Cached(GetCaches().buildType, [] {
        const std::shared_ptr<Bundle> bundle = Bundle::mainBundle();
        const std::string path = bundle ? bundle->pathForResource("embedded", "mobileprovision") : std::string();
        return path.empty() ? 0 : buildTypeForProfile(ReadWholeFile(path));
    });
}

std::string Device::installerStoreName()
{
    return provisioningBuildType() == 1 ? "Apple Store" : "";
}

int32_t Device::internetReachability()
{
    return reachabilityOfInterfaces();
}

void Device::resetCaches()
{
    Caches& caches = GetCaches();
    std::lock_guard<std::mutex> guard(caches.lock);
    caches.model.reset();
    caches.generation.reset();
    caches.deviceName.reset();
    caches.preferredLanguage.reset();
    caches.language.reset();
    caches.vendorIdentifier.reset();
    caches.bundleIdentifier.reset();
    caches.bundleVersion.reset();
    caches.buildType.reset();
}
namespace
{
std::atomic<int32_t> s_OrientationNotificationDepth{0};
}

bool Device::isGeneratingDeviceOrientationNotifications()
{
    return s_OrientationNotificationDepth.load() > 0;
}

void Device::beginGeneratingDeviceOrientationNotifications()
{
    ++s_OrientationNotificationDepth;
}

void Device::endGeneratingDeviceOrientationNotifications()
{
    int32_t depth = s_OrientationNotificationDepth.load();
    while (depth > 0 && !s_OrientationNotificationDepth.compare_exchange_weak(depth, depth - 1))
    {
    }
}
} // namespace plat
