#pragma once
// The application's container: the folders an iOS application owns, and the one set of rules
// that finds them. The engine's own folder queries call these rules, so engine and shell never
// disagree on a folder.
//
// The container folder C is, in order: the one set with setFolder, the "-container DIR"
// switch (relative to the launch directory), the environment variable QUELLIN_CONTAINER. A
// relative setter or environment value is ignored. With a container:
//     documents C/Documents, library C/Library, caches C/Library/Caches,
//     preferences C/Library/Preferences, temporary C/tmp
// Without one, the XDG folders stand in:
//     documents $XDG_DATA_HOME/quellin (~/.local/share/quellin),
//     library $XDG_CONFIG_HOME/quellin (~/.config/quellin), preferences <library>/Preferences,
//     caches $XDG_CACHE_HOME/quellin (~/.cache/quellin), temporary <caches>/tmp
// The rules are evaluated at each call (nothing is cached); the queries create nothing and
// answer empty when no folder can be found. createFolders makes the five.
//
//     plat::Container::setFolder("/tmp/test-container");     // tests: stay inside a temp folder
//     std::string prefs = plat::Container::preferencesPath();

#include <string>

namespace plat
{
class Container
{
public:
    // Null, empty or relative goes back to the switch, the environment and the defaults.
    static void setFolder(const char* path);
    // The container folder; empty when none is configured (the XDG folders are used then).
    static std::string folder();

    static std::string documentsPath();
    static std::string libraryPath();
    static std::string cachesPath();
    static std::string preferencesPath();
    static std::string temporaryPath();

    // Creates the five folders with their parents; false (and a log line) when one cannot be.
    static bool createFolders();
};
} // namespace plat
