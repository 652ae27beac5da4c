#pragma once
// AudioModule: the audio module's interface object (IAudio, Runtime/Core/Interfaces), through
// which the rest of the engine reaches audio, and the registration that publishes it and hooks
// audio into the player loop (the fixed step at position 33, the update at 65, the render-side
// hook at 76).
//
//     RegisterAudioModule();                           // once, from the engine's module list
//     if (IAudio* audio = GetAudioModuleInterface())   // any caller
//         audio->SetPause(true);
//
// Main thread only.

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

class AudioModule : public IAudio
{
public:
    void SetListenerPause(bool pause) override;
    void SetPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    // A new clip fed by the download (a script asked a WWW for its clip), or null (the reason
    // logged) with the stream deleted. The 3D setting is not the clip's: scripts pass none.
    void* CreateAudioClipFromWWW(IWWWStream* stream, const char* url, bool streamed, bool compressed,
                                 int32_t audioType) override;
    // Script filters (Runtime/Audio/AudioCustomFilter.h): the unit, made when missing; a new
    // filter for a behaviour whose script has "OnAudioFilterRead" on an active game object, else
    // null; its deletion (null ignored); the unit without making one.
    void* GetOrCreateCustomFilterDSP(void* filter) override;
    void* CreateAudioCustomFilter(void* behaviour) override;
    void DestroyAudioCustomFilter(void* filter) override;
    void* GetCustomFilterDSP(void* filter) override;
    void SetDSPBypass(void* dsp, bool bypass) override;
    void AwakeFromLoadAudioManager(int32_t mode) override;
    bool SetOutputDevice(const void* guid) override;
    void SetRequestedOutputDevice(const void* guid) override;
    int32_t GetNumOutputDrivers() override;
    bool IsAudioDisabled() override;
    bool IsFormatSupportedByPlatform(const char* url) override;
};

// The player-loop positions of the three hooks.
enum
{
    kPlayerLoopAudioFixedUpdate = 33,
    kPlayerLoopAudioUpdate = 65,
    kPlayerLoopAudioPostRender = 76,
};

void RegisterAudioModule();
