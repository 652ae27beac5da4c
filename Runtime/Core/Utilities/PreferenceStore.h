#pragma once
// String preferences as the core reads and writes them, and the boolean preferences built
// on them ("yes" / "no"). The player installs a store backed by its persistent player
// preferences at start-up; until then an in-memory store serves (lost at exit).
//
//     SetPreferenceBool("Quellin.MuteOnStart", true);
//     bool mute = GetPreferenceBool("Quellin.MuteOnStart", false);
//
//     class PlayerPrefsStore : public IPreferenceStore { ... };  // subsystem 5
//     SetPreferenceStore(&s_PlayerPrefsStore);

#include "Runtime/Core/Strings/EngineString.h"

class IPreferenceStore
{
public:
    virtual ~IPreferenceStore() {}
    // The string stored under the key; `defaultValue` when there is none.
    virtual EngineString GetString(const char* key, const char* defaultValue) = 0;
    virtual void SetString(const char* key, const char* value) = 0;
};

// Null restores the in-memory store. The store must outlive its use.
void SetPreferenceStore(IPreferenceStore* store);
IPreferenceStore& GetPreferenceStore();

// "yes" is true, "no" false (exact, case-sensitive); anything else or nothing: the default.
bool GetPreferenceBool(const char* key, bool defaultValue);
// Stores "yes" or "no".
void SetPreferenceBool(const char* key, bool value);
