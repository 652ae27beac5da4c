#include "Runtime/Player/PlayerPrefsPreferenceStore.h"

#include "Runtime/Player/PlayerPrefs.h"

EngineString PlayerPrefsPreferenceStore::GetString(const char* key, const char* defaultValue)
{
    return PlayerPrefs::GetString(key, defaultValue);
}

void PlayerPrefsPreferenceStore::SetString(const char* key, const char* value)
{
    PlayerPrefs::SetString(key, value);
}

PlayerPrefsPreferenceStore& GetPlayerPrefsPreferenceStore()
{
    static PlayerPrefsPreferenceStore* s_Store = new PlayerPrefsPreferenceStore();
    return *s_Store;
}
