#pragma once
// The core's preference store (Runtime/Core/Utilities/PreferenceStore.h) backed by the player
// preferences, so the core's string and boolean preferences persist with everything else.
// The engine start-up installs it:
//
//     SetPreferenceStore(&GetPlayerPrefsPreferenceStore());
//
// Keys follow the player preferences' mapping ('@' stored as '_'); values are strings.

#include "Runtime/Core/Utilities/PreferenceStore.h"

class PlayerPrefsPreferenceStore : public IPreferenceStore
{
public:
    EngineString GetString(const char* key, const char* defaultValue) override;
    void SetString(const char* key, const char* value) override;
};

// The process's one instance (never destroyed, so it outlives every use).
PlayerPrefsPreferenceStore& GetPlayerPrefsPreferenceStore();
