// Internal calls of QuellinEngine.PlayerPrefs. Keys and values arrive as managed strings and go to
// the store as UTF-8 (a null string counts as the empty text); the store maps "@" to "_" and keeps
// the value kinds apart. The setters answer the store's flag, which the script class turns into a
// PreferenceStoreException when it is false.
#include "Runtime/Player/PlayerPrefsBindings.h"

#include <cstdint>

#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value)
{
    return PlayerPrefs::SetInt(ScriptingStringArgument(key).c_str(), value);
}

bool PlayerPrefs_TrySetFloat(ScriptingStringPtr key, float value)
{
    return PlayerPrefs::TrySetFloat(ScriptingStringArgument(key).c_str(), value);
}

bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefs::SetString(ScriptingStringArgument(key).c_str(), ScriptingStringArgument(value).c_str());
}

int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(ScriptingStringArgument(key).c_str(), defaultValue);
}

float PlayerPrefs_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    return PlayerPrefs::GetFloat(ScriptingStringArgument(key).c_str(), defaultValue);
}

ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    const EngineString value =
        PlayerPrefs::GetString(ScriptingStringArgument(key).c_str(), ScriptingStringArgument(defaultValue).c_str());
    return ScriptingStringNewLength(value.c_str(), value.size());
}

bool PlayerPrefs_HasKey(ScriptingStringPtr key)
{
    return PlayerPrefs::HasKey(ScriptingStringArgument(key).c_str());
}

void PlayerPrefs_DeleteKey(ScriptingStringPtr key)
{
    PlayerPrefs::DeleteKey(ScriptingStringArgument(key).c_str());
}

void PlayerPrefs_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

void PlayerPrefs_Save()
{
    PlayerPrefs::Save();
}
} // namespace

void RegisterPlayerPrefsInternalCalls()
{
    RegisterInternalCall("QuellinEngine.PlayerPrefs::TrySetInt", &PlayerPrefs_TrySetInt);
    RegisterInternalCall("QuellinEngine.PlayerPrefs::TrySetFloat", &PlayerPrefs_TrySetFloat);
    RegisterInternalCall("QuellinEngine.PlayerPrefs::TrySetSetString", &PlayerPrefs_TrySetSetString);
    RegisterInternalCall("QuellinEngine.PlayerPrefs::GetInt", &PlayerPrefs_GetInt);
    RegisterInternalCall("QuellinEngine.PlayerPrefs::GetFloat", &PlayerPrefs_GetFloat);
    RegisterInternalCall("QuellinEngine.PlayerPrefs::GetString", &PlayerPrefs_GetString);
    RegisterInternalCall("QuellinEngine.PlayerPrefs::HasKey", &PlayerPrefs_HasKey);
    RegisterInternalCall("QuellinEngine.PlayerPrefs::DeleteKey", &PlayerPrefs_DeleteKey);
    RegisterInternalCall("QuellinEngine.PlayerPrefs::DeleteAll", &PlayerPrefs_DeleteAll);
    RegisterInternalCall("QuellinEngine.PlayerPrefs::Save", &PlayerPrefs_Save);
}
