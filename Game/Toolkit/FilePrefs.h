#pragma once
// FilePrefs: a process-wide key-value store of string, integer, float and boolean values kept in
// one text file in the persistent data folder. The first operation loads the file into memory;
// only Flush writes it back (the whole table, once anything was written since the start).
//
//     if (!FilePrefs::HasKey("coins"_s)) FilePrefs::SetInt("coins"_s, 100);
//     FilePrefs::SetInt("coins"_s, FilePrefs::GetInt("coins"_s) - 10);
//     FilePrefs::Flush();
//
// The file (kFileName in the persistent data folder, UTF-8) holds one entry per line: escaped key,
// kFieldSeparator, escaped value text, kFieldSeparator, type tag. Escaping replaces "%" by "%25"
// and the line feed by "%0A", so an escaped text holds no line feed and never "%" followed by
// "|". Floats are written with at most 7 significant digits.
//
// Reading is forgiving: a missing, empty or unreadable file starts an empty store; a line of
// fewer than three fields is skipped (one warning per load), extra fields are ignored with a
// warning, a key given twice keeps the later value, and a line with an unknown type tag keeps its
// key without a value (an error, the same text at most once a second): the getters treat it as
// absent, and a flush writes the line back as it was read. Flush writes a temporary file beside
// the store and renames it over the old one, so a failed write never loses the stored file.
// Main thread only.
#include <cstdint>

#include "scriptrt/Hashtable.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class FilePrefs : public System::Object
{
    SCRIPT_CLASS(FilePrefs, System::Object);

public:
    static constexpr const char16_t* kFileName = u"/FilePrefs.txt";
    static constexpr const char16_t* kEntrySeparator = u"\n";
    static constexpr const char16_t* kFieldSeparator = u"%|";
    static constexpr const char16_t* kStringTag = u"string";
    static constexpr const char16_t* kIntTag = u"int";
    static constexpr const char16_t* kFloatTag = u"float";
    static constexpr const char16_t* kBoolTag = u"bool";

    struct Statics
    {
        Ref<System::Collections::Hashtable> table;
        bool changed;
        bool loaded;
        Ref<System::String> filePath;
        Ref<System::String> loadedText;
        Ref<System::String> outputText;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    static bool HasKey(Ref<System::String> key);
    static void SetString(Ref<System::String> key, Ref<System::String> value);
    static void SetInt(Ref<System::String> key, int32_t value);
    static void SetFloat(Ref<System::String> key, float value);
    static void SetBool(Ref<System::String> key, bool value);
    static Ref<System::String> GetString(Ref<System::String> key);
    static Ref<System::String> GetString(Ref<System::String> key, Ref<System::String> defaultValue);
    static int32_t GetInt(Ref<System::String> key);
    static int32_t GetInt(Ref<System::String> key, int32_t defaultValue);
    static float GetFloat(Ref<System::String> key);
    static float GetFloat(Ref<System::String> key, float defaultValue);
    static bool GetBool(Ref<System::String> key);
    static bool GetBool(Ref<System::String> key, bool defaultValue);
    static void DeleteKey(Ref<System::String> key);
    static void DeleteAll();
    static void Flush();

    // Forgets the table: the next operation loads the file again, as the next run of the game
    // would (tests, and a change of the persistent data folder).
    static void Unload();

    static Ref<System::String> EscapeText(Ref<System::String> text);
    static Ref<System::String> UnescapeText(Ref<System::String> text);

private:
    static void Load();
    static void EnsureLoaded();
    static void Deserialize();
    static void Serialize();
    static Ref<System::Object> ParseTypedValue(Ref<System::String> tag, Ref<System::String> valueText);
    // The stored value, or null when the key is absent or holds no value.
    static Ref<System::Object> StoredValue(const Ref<System::String>& key);
    static void Store(const Ref<System::String>& key, Ref<System::Object> value);
};

// A line read with a type tag the store does not know: kept as read, so a flush writes it back.
class FilePrefsUnknownEntry : public System::Object
{
    SCRIPT_CLASS(FilePrefsUnknownEntry, System::Object);

public:
    Ref<System::String> valueText; // escaped, as in the file
    Ref<System::String> tag;
};
} // namespace Game
