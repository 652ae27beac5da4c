#pragma once
// AudioScriptingHooks: what the audio module needs of the script side, installed by the engine
// start-up (the scripting layer sits above audio). Without a table, or with an empty entry, the
// audio module simply does without: nobody is told, no script filter runs.
//
//     AudioScriptingHooks hooks;
//     hooks.invokeConfigurationChanged = &RaiseOnAudioConfigurationChanged;
//     SetAudioScriptingHooks(&hooks);                // the table must outlive its use
//     SetAudioScriptingHooks(nullptr);               // at shut-down
//
// The configuration call is main thread only; the array, thread and filter-read entries are
// also called from the kit's mixer thread (script filters, Runtime/Audio/AudioCustomFilter.h).

#include <cstdint>

class Behaviour;

struct AudioScriptingHooks
{
    // Raises AudioSettings.OnAudioConfigurationChanged with deviceWasChanged.
    void (*invokeConfigurationChanged)(bool deviceWasChanged) = nullptr;
    // A managed float[length] kept alive and in place: answers its pin (0 when no array could be
    // made) and puts the address of its first element in *data.
    uint32_t (*newFloatArray)(uint32_t length, float** data) = nullptr;
    void (*freeFloatArray)(uint32_t pin) = nullptr;
    // The script domain code runs in now (null while the runtime is down); attaching the calling
    // thread to it is counted per thread, and each attach that answered true is undone by one
    // detach.
    void* (*currentDomain)() = nullptr;
    bool (*attachThread)(void* domain) = nullptr;
    void (*detachThread)() = nullptr;
    // The behaviour's "OnAudioFilterRead" on its script object with (the pinned array, channels),
    // the error report naming the behaviour's instance. False when it threw or nothing was called
    // (no script object, no such method).
    bool (*callFilterRead)(Behaviour* owner, uint32_t arrayPin, int32_t channels) = nullptr;
    // Whether the behaviour's script class has "OnAudioFilterRead".
    bool (*hasFilterRead)(Behaviour* owner) = nullptr;
    // Has the behaviour make its script filter when its script has "OnAudioFilterRead" and its
    // object is active (the filter then shows in AudioCustomFilter::ForOwner).
    void (*ensureFilter)(Behaviour* owner) = nullptr;
};

void SetAudioScriptingHooks(const AudioScriptingHooks* hooks);
// Null when none is installed.
const AudioScriptingHooks* GetAudioScriptingHooks();
