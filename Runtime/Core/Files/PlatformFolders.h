#pragma once
// The application's folders as the platform gives them, the backup exclusion of files, and the
// fallback fonts for Japanese, Chinese and Korean text. The application keeps its files in a
// container shaped like an iOS application's:
//
//   with a container folder C (SetContainerFolder, the "-container" switch, or the
//   environment variable QUELLIN_CONTAINER):   documents C/Documents, library C/Library,
//                         caches C/Library/Caches
//   without one (XDG):    documents $XDG_DATA_HOME/quellin (~/.local/share/quellin),
//                         library $XDG_CONFIG_HOME/quellin (~/.config/quellin),
//                         caches $XDG_CACHE_HOME/quellin (~/.cache/quellin)
//
// The main bundle (the application's read-only contents) is SetMainBundleFolder, else the
// "-bundle" switch, else QUELLIN_BUNDLE, else the folder of the running executable. Relative
// setter and environment values are ignored. The rules are the platform kit's
// (Kits/SystemShell/Foundation/Container.h, Bundle.h), so the shell names the same folders.
// The queries only name folders; they create nothing.
//
// The four folder functions answer a NUL-terminated UTF-8 path that the caller must not free,
// or null when no folder can be found (asked again at the next call). The text is kept for the
// process: while the folder stays the same every call answers the same pointer; when the rules
// give another folder (a test moved the container) a new text is made and the old one stays
// valid. Thread-safe.
//
//     SetContainerFolder(tempFolder);            // tests: nothing outside the temp folder
//     const char* documents = ShellDocumentsFolder();

#include <string>

const char* ShellBundlePath();
const char* ShellDocumentsFolder();
const char* GetLibraryFolder();
const char* ShellCachesFolder();

// The application's persistent data folder (documents) and temporary cache folder (caches) as
// the script API gives them; empty when none can be found.
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();

// Sets ("user.com.apple.MobileBackup" = 1) or removes the file's backup exclusion; true when the
// call succeeded (false for a missing file, or removing an exclusion that was never set).
bool SetBackupExclusion(const char* path, bool exclude);
// Four font families in the order that suits the preferred language (Korean, Chinese, or
// Japanese first); chosen on the first call and kept.
const char* const* ShellGetFallbackFontNames();
// The desktop's own fallback families (fontconfig names), ordered by the preferred language;
// null-terminated.
const char* const* ShellGetDesktopFallbackFontNames();

// An empty or null path goes back to the environment and the defaults.
void SetContainerFolder(const char* path);
void SetMainBundleFolder(const char* path);
