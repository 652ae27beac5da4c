#pragma once
// AudioScriptingHooks: what the audio module needs of the script side, installed by the engine
// start-up (the scripting layer sits above audio). Without a table, or with an empty entry, the
// audio module simply does without: nobody is told.
//
//     AudioScriptingHooks hooks;
//     hooks.invokeConfigurationChanged = &RaiseOnAudioConfigurationChanged;
//     SetAudioScriptingHooks(&hooks);                // the table must outlive its use
//     SetAudioScriptingHooks(nullptr);               // at shut-down
//
// Main thread only.

struct AudioScriptingHooks
{
    // Raises AudioSettings.OnAudioConfigurationChanged with deviceWasChanged.
    void (*invokeConfigurationChanged)(bool deviceWasChanged) = nullptr;
};

void SetAudioScriptingHooks(const AudioScriptingHooks* hooks);
// Null when none is installed.
const AudioScriptingHooks* GetAudioScriptingHooks();
