#pragma once
// Bundles: a folder of read-only application contents with an Info.plist (XML or binary) at
// its top. The main bundle's folder is, in order: the one set with setMainBundleFolder, the
// "-bundle DIR" switch (relative to the launch directory), the environment variable
// QUELLIN_BUNDLE, then the folder of the running executable. A relative setter or environment
// value is ignored. The engine's own bundle query calls the same rule.
//
//     std::shared_ptr<plat::Bundle> bundle = plat::Bundle::mainBundle();
//     std::string id = bundle->bundleIdentifier();                    // "" when absent
//     std::string level = bundle->pathForResource("level0", "");      // "" when missing
//     if (const plat::Value* style = bundle->objectForInfoDictionaryKey("UIStatusBarStyle")) ...
//
// A missing Info.plist gives an empty info dictionary; one that cannot be read (truncated,
// not a property list, nested too deeply, not a dictionary) gives one log line and an empty
// info dictionary. Thread-safe; a bundle never changes once made.

#include "Kits/SystemShell/Foundation/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat
{
class Bundle
{
public:
    // The main bundle, made on first use (and again after setMainBundleFolder).
    static std::shared_ptr<Bundle> mainBundle();
    // Null, empty or relative goes back to the switch, the environment and the default.
    static void setMainBundleFolder(const char* path);
    // The folder rule alone, evaluated now; empty when nothing gives a folder.
    static std::string mainBundleFolder();

    // A bundle over any folder; null when the path is not a folder.
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);

    const std::string& bundlePath() const { return m_Path; }
    // Resources live at the top of the bundle, as in an iOS application bundle.
    const std::string& resourcePath() const { return m_Path; }
    // The bundle folder joined with CFBundleExecutable; for the main bundle without that key,
    // the running executable.
    std::string executablePath() const;

    // Always a dictionary (empty when there is no readable Info.plist).
    const Value& infoDictionary() const { return m_Info; }
    const Value* objectForInfoDictionaryKey(std::string_view key) const;
    // CFBundleIdentifier; empty when absent or not a string.
    std::string bundleIdentifier() const;

    // The path of "name.type" (or "name" when type is empty) in the resource folder or its
    // sub-folder `directory`; empty when no such file exists.
    std::string pathForResource(std::string_view name, std::string_view type, std::string_view directory = {}) const;
    // Every file with the extension `type` (every file for an empty type) in the resource
    // folder or its sub-folder, sorted by name.
    std::vector<std::string> pathsForResourcesOfType(std::string_view type, std::string_view directory = {}) const;

    explicit Bundle(std::string path, bool isMain);

private:
    std::string m_Path;
    bool m_IsMain;
    Value m_Info;
};
} // namespace plat
