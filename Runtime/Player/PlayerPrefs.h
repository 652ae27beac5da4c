#pragma once
// PlayerPrefs: the engine's persistent key-value preferences (the managed PlayerPrefs class,
// the quality level, the cloud client and the game's options and saves), kept as entries of
// the application's standard user defaults (Kits/SystemShell/Foundation/UserDefaults.h).
//
//     PlayerPrefs::SetInt("HighScore", 1200);
//     int32_t best = PlayerPrefs::GetInt("HighScore", 0);
//     PlayerPrefs::Save();                     // also done on every pause and at quit
//
// Storage format (shared with everything else that uses the user defaults):
//   key     the caller's UTF-8 key with every '@' replaced by '_' ("a@b" and "a_b" are one entry)
//   int     a 64-bit integer number, the 32-bit value sign-extended (type code 'q')
//   float   a 32-bit float number (type code 'f'; 'd' once read back from the file)
//   string  a string
// Reads accept only their own form: GetInt takes numbers with an integer or character type
// code (a 64-bit value gives its low 32 bits), GetFloat numbers with type code 'f' or 'd',
// GetString strings; anything else under the key gives the caller's default, while HasKey
// is true for any object, in any domain (command-line "-Key value" pairs and registered
// defaults such as "AppleLanguages" included). Writes always answer true.
// Text that is not UTF-8 becomes the empty string on its way in, as the platform's strings do.

#include "Runtime/Core/Strings/EngineString.h"

#include <cstdint>
#include <string>

class PlayerPrefs
{
public:
    static bool SetInt(const char* key, int32_t value);
    static bool TrySetFloat(const char* key, float value);
    static bool SetString(const char* key, const char* value);
    static int32_t GetInt(const char* key, int32_t defaultValue);
    static float GetFloat(const char* key, float defaultValue);
    static EngineString GetString(const char* key, const char* defaultValue);
    static bool HasKey(const char* key);
    // Removes the key from the stored preferences (command-line and registered values stay).
    static void DeleteKey(const char* key);
    // Removes every key the user defaults show, whoever wrote it; only stored ones go.
    static void DeleteAll();
    // Writes the preferences to disk when they changed.
    static void Save();
};

// The conversion services between platform strings (UTF-8 text in a std::string; null for no
// string) and engine strings.
// A platform string to an engine string: empty when there is no string.
EngineString ShellNSStringToEngineString(const std::string* platformString);
// An engine string to a platform string: empty when the text is not UTF-8.
std::string ShellEngineStringToNSString(const char* text);
