#pragma once
// QuellinEngine.PlayerPrefs: the persistent key-value store (integers, floats, texts) kept in the
// system's user defaults. Each key holds one kind; a getter of another kind returns its default.
// "@" in keys is stored as "_"; a null key or text counts as "".
//
//     PlayerPrefs::SetInt("HighScore"_s, 1200);          // throws PreferenceStoreException if refused
//     int32_t best = PlayerPrefs::GetInt("HighScore"_s);  // 0 when absent
//     PlayerPrefs::Save();
#include <cstdint>

#include "scriptrt/Exception.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class PreferenceStoreException : public System::Exception
{
    SCRIPT_EXCEPTION(PreferenceStoreException, System::Exception);

public:
    void ctor(scriptrt::Ref<System::String> message) { _message = message; }
};

class PlayerPrefs : public System::Object
{
    SCRIPT_CLASS(PlayerPrefs, System::Object);

public:
    static void SetInt(scriptrt::Ref<System::String> key, int32_t value);
    static void SetFloat(scriptrt::Ref<System::String> key, float value);
    static void SetString(scriptrt::Ref<System::String> key, scriptrt::Ref<System::String> value);
    static int32_t GetInt(scriptrt::Ref<System::String> key, int32_t defaultValue);
    static int32_t GetInt(scriptrt::Ref<System::String> key) { return GetInt(key, 0); }
    static float GetFloat(scriptrt::Ref<System::String> key, float defaultValue);
    static float GetFloat(scriptrt::Ref<System::String> key) { return GetFloat(key, 0.0f); }
    static scriptrt::Ref<System::String> GetString(scriptrt::Ref<System::String> key,
                                                   scriptrt::Ref<System::String> defaultValue);
    static scriptrt::Ref<System::String> GetString(scriptrt::Ref<System::String> key);
    static bool HasKey(scriptrt::Ref<System::String> key);
    static void DeleteKey(scriptrt::Ref<System::String> key);
    static void DeleteAll();
    static void Save();

private:
    static bool TrySetInt(scriptrt::Ref<System::String> key, int32_t value);
    static bool TrySetFloat(scriptrt::Ref<System::String> key, float value);
    static bool TrySetSetString(scriptrt::Ref<System::String> key, scriptrt::Ref<System::String> value);
};
} // namespace QuellinEngine
