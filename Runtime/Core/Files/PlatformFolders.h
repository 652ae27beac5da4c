#pragma once
// The application's folders as the platform gives them. The application keeps its files in
// a container shaped like an iOS application's:
//
//   with a container folder C (SetContainerFolder, the "-container" switch, or the
//   environment variable QUELLIN_CONTAINER):   persistent data C/Documents, library C/Library,
//                         caches C/Library/Caches
//   without one (XDG):    persistent data $XDG_DATA_HOME/quellin (~/.local/share/quellin),
//                         library $XDG_CONFIG_HOME/quellin (~/.config/quellin),
//                         caches $XDG_CACHE_HOME/quellin (~/.cache/quellin)
//
// The main bundle (the application's read-only contents) is SetMainBundleFolder, else the
// "-bundle" switch, else QUELLIN_BUNDLE, else the folder of the running executable. Relative
// setter and environment values are ignored. The rules are the platform kit's
// (Kits/SystemShell/Foundation/Container.h, Bundle.h), so the shell names the same folders.
// The queries only name folders; they create nothing. Empty when no folder can be found.
//
//     SetContainerFolder(tempFolder);            // tests: nothing outside the temp folder
//     std::string saves = GetPersistentDataPath();

#include <string>

// The application's persistent data folder (documents).
std::string GetPersistentDataPath();
// The application's temporary cache folder (the caches folder).
std::string GetTemporaryCachePath();
// The main bundle's folder.
std::string ShellMainBundlePath();
std::string GetLibraryFolder();
std::string ShellCachesFolder();

// An empty or null path goes back to the environment and the defaults.
void SetContainerFolder(const char* path);
void SetMainBundleFolder(const char* path);
