#pragma once
// AudioManager: the global manager (table index 3) that owns the audio kit. It holds the
// project's audio settings, creates and initialises the kit system from them, builds the fixed
// group tree every sound plays through, keeps the DSP clock that scheduled playback reads, pauses
// with the player and survives device changes by tearing the kit down and building it again.
//
//     AudioManager* audio = GetAudioManagerPtr();          // null before the global managers load
//     if (audio != nullptr && audio->GetFMODSystem() != nullptr)
//         audiokit::ChannelGroup* fx = audio->GetChannelGroup_FX_UseVolume();
//     double now = audio->GetDSPTime();                     // seconds of unpaused mix
//
// Groups: master <- "FX_IgnoreVol" <- "FX_UseVol" and master <- "NoFX_IgnoreVol" <- "NoFX_UseVol";
// "m_Volume" is the volume of the two "UseVol" groups. Without a kit system (audio disabled or a
// failed start) every operation does nothing and answers 0, null or false.
//
// Main thread only, except the kit's callbacks: the system callback (device changes) only sets
// flags the next Update reads, and the "MasterDSP" unit adds to the DSP clock on the mixer thread.

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Strings/EngineString.h"

namespace audiokit
{
class System;
class ChannelGroup;
class DSP;
} // namespace audiokit
class AudioBehaviour;
class AudioMixer;
class AudioSource;
class IWWWStream;
class SampleClip;
class SoundManager;
class ScriptAudioBuffers;
class AudioEffectDefinitionHandle;
struct AudioEffectRegistry;

// The one process-wide clock record every effect instance reads: written at init, refreshed by
// every update, advanced block by block by the "MasterDSP" unit on the mixer thread.
struct DSPClockContext
{
    std::atomic<uint64_t> dspClock{0}; // samples mixed
    uint32_t hostFlags = 0;            // bit 0: set by every update; bit 1: the player is paused
    int32_t sampleRate = 0;
    uint32_t dspBufferLength = 0;
};
DSPClockContext& GetDSPClockContext();

class AudioManager : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(AudioManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The output-type code of the kit's no-sound output and its speaker-mode codes.
    static constexpr int kSpeakerModeStereo = 2;
    static constexpr int kSpeakerModeNeverLowered = 7;

    AudioManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioManager() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // The kit system and its groups; null while audio is off.
    audiokit::System* GetFMODSystem() const { return m_FMODSystem; }
    audiokit::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    audiokit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    audiokit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    audiokit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    audiokit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    audiokit::DSP* GetMasterDSP() const { return m_MasterDSP; }
    // The registry of native effect definitions (made on first use) and the spatializer the
    // project names ("m_SpatializerPlugin"), or null.
    AudioEffectRegistry& GetEffectRegistry();
    AudioEffectDefinitionHandle* GetSpatializerDefinition();
    // The sounds of this kit start; null while audio is off.
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    // A kit sound read from a download through the download file hooks; null without a system or
    // when the kit refuses it (its error text and code are kept as the last error).
    struct DownloadSoundSettings
    {
        int32_t audioType = 0; // the kit's sound type
        bool streamed = false;
        bool compressed = false;
        int32_t channels = 0;     // raw data only
        int32_t frequency = 0;    // raw data only
        int32_t sampleFormat = 0; // raw data only
    };
    SoundHandle::Instance* CreateDownloadSound(IWWWStream* stream, const DownloadSoundSettings& settings,
                                               SampleClip* clip);
    // The script filters' sample array and mutex, made on first use (from any thread).
    ScriptAudioBuffers& GetScriptAudioBuffers();

    // Creates and initialises the kit system from the settings; false leaves audio off (and sets
    // "m_DisableAudio" when the output could not be started).
    bool InitFMOD();
    // Driver, speaker mode, buffer, format and voices, then the kit's init.
    bool InitOutput();
    // Moves the kit's global reverb units below the master DSP of the master group's chain.
    void RerouteReverbs();
    // Releases the groups and the master DSP and closes the kit (the system stays, to init again).
    void CloseFMOD();
    // Close, then init again; a pending configuration change is dispatched.
    void ResetAudioSystem();

    // Seconds of mix, paused time excluded; 0 without a system.
    double GetDSPTime() const;
    // The kit's DSP clock, 0 without a system.
    uint64_t GetCurrentDSPClock() const;

    bool ShouldSourceBePaused() const { return m_IsPaused || m_IsListenerPaused; }
    bool IsPaused() const { return m_IsPaused; }
    bool IsListenerPaused() const { return m_IsListenerPaused; }
    void SetListenerPause(bool pause);
    void SetPlayerPause(bool pause);
    // Pause accounting after either flag changed.
    void UpdatePauseState();
    uint64_t GetPausedDSPTotal() const { return m_PausedDSPTotal; }

    // Per frame and per fixed step (module operations 3 and 2).
    void Update();
    void FixedUpdate();

    // The walked lists (sources and listeners link themselves; nothing is allocated).
    // Joins the playing sources at the end (leaving its place first).
    void AddAudioSource(AudioBehaviour* source);
    // Leaves the scheduled and the playing sources.
    void RemoveAudioSource(AudioBehaviour* source);
    // Stores the requested start (seconds: > 0 absolute DSP time, < 0 from now, 0 at once) and
    // joins the scheduled sources at the end; the next Update starts it.
    void ScheduleSource(AudioBehaviour* source, double start);
    void UnScheduleSource(AudioBehaviour* source);
    // Scheduled sources: their starts become DSP-clock delays, they join the playing sources.
    void StartScheduledSources();
    void AddListener(AudioBehaviour* listener);
    void RemoveListener(AudioBehaviour* listener);
    // The most recently enabled listener, or null.
    AudioBehaviour* GetListener();
    size_t GetPlayingSourceCount() const { return m_Sources.Size(); }
    // The loaded mixers (each joins at the end once loaded and leaves at its clean-up); every
    // frame's update advances them in this order.
    void AddMixer(AudioMixer& mixer);
    size_t GetMixerCount() const { return m_Mixers.Size(); }
    template<class Visit>
    void ForEachMixer(Visit visit)
    {
        for (SoundListNode<AudioMixer>* n = m_Mixers.First(); n != m_Mixers.End();)
        {
            AudioMixer* mixer = n->owner;
            n = n->next;
            visit(*mixer);
        }
    }
    // Every audio source of the playing-source list.
    template<class Visit>
    void ForEachPlayingSource(Visit visit)
    {
        for (SoundListNode<AudioBehaviour>* n = m_Sources.First(); n != m_Sources.End();)
        {
            AudioBehaviour* member = n->owner;
            n = n->next;
            if (AudioSource* source = AsAudioSource(member))
                visit(*source);
        }
    }
    static AudioSource* AsAudioSource(AudioBehaviour* behaviour);
    size_t GetScheduledSourceCount() const { return m_ScheduledSources.Size(); }

    int GetNumOutputDrivers() const;
    // A null or all-zero GUID selects the default driver.
    bool SetOutputDeviceByGUID(const void* guid);
    void SetRequestedDeviceGUID(const void* guid);
    // Dispatches a pending configuration change to the global list and to scripts.
    void HandleConfigurationChange();
    // The kit's system callback: device-list changes set flags for the next update.
    static int DeviceCallback(audiokit::System* system, int type, void* commanddata1, void* commanddata2);

    // 0 -> true; otherwise remembers and logs prefix + the kit's error text.
    bool CheckKitResult(int result, const char* prefix);
    const std::string& GetLastErrorText() const { return m_LastErrorText; }
    int GetLastErrorCode() const { return m_LastErrorCode; }

    // Settings.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int32_t GetSpeakerMode() const { return m_SpeakerMode; }
    int32_t GetSampleRate() const { return m_SampleRate; }
    int32_t GetDSPBufferSize() const { return m_DSPBufferSize; }
    int32_t GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    int32_t GetRealVoiceCount() const { return m_RealVoiceCount; }
    const EngineString& GetSpatializerPluginName() const { return m_SpatializerPlugin; }
    bool HasSpatializerPluginName() const { return !m_SpatializerPlugin.empty(); }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }

    // Settings as tests and tools set them (clamped by CheckConsistency when applied).
    struct Settings
    {
        float volume = 1.0f;
        float rolloffScale = 1.0f;
        float dopplerFactor = 1.0f;
        int32_t speakerMode = 2;
        int32_t sampleRate = 0;
        int32_t dspBufferSize = 0;
        int32_t virtualVoiceCount = 512;
        int32_t realVoiceCount = 32;
        std::string spatializerPlugin;
        bool disableAudio = false;
        bool virtualizeEffects = true;
    };
    Settings GetSettings() const;
    void SetSettings(const Settings& settings);

    // What the kit was last given.
    struct AppliedConfiguration
    {
        int32_t speakerMode = 0;
        int32_t sampleRate = 0;
        int32_t dspBufferSize = 0;
        int32_t virtualVoiceCount = 0;
        int32_t realVoiceCount = 0;
        bool virtualizeEffects = false;
    };
    const AppliedConfiguration& GetAppliedConfiguration() const { return m_Applied; }
    // Speaker mode the kit runs (the applied one may be lowered to the driver's).
    int32_t GetKitSpeakerMode() const;
    int32_t GetConfigurationCallbackDepth() const { return m_ConfigurationCallbackDepth; }
    bool IsResetRequested() const { return m_ResetRequested; }

private:
    void ApplyVolume();
    void ReleaseGroups();
    bool ReleaseHalfMadeSystem();
    // After a scene's objects are unloaded: a fresh filter array for the current script domain.
    static void RecreateFilterArray();
    void ReleaseEffectRegistry();

    // Serialized settings.
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    int32_t m_SpeakerMode = 2;
    int32_t m_SampleRate = 0;
    int32_t m_DSPBufferSize = 0;
    int32_t m_VirtualVoiceCount = 512;
    int32_t m_RealVoiceCount = 32;
    EngineString m_SpatializerPlugin;
    bool m_DisableAudio = false;
    bool m_NoDeviceReported = false; // the missing output device is logged once
    bool m_VirtualizeEffects = true;

    // Runtime state.
    float m_AppliedVolume = 1.0f;
    SoundList<AudioBehaviour> m_Sources;
    SoundList<AudioBehaviour> m_Listeners;
    SoundList<AudioBehaviour> m_ScheduledSources;
    SoundList<AudioMixer> m_Mixers;
    bool m_IsListenerPaused = false;
    bool m_IsPaused = false;
    audiokit::System* m_FMODSystem = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    uint32_t m_DriverCaps = 0;
    int32_t m_DriverSpeakerMode = 0;
    AppliedConfiguration m_Applied;
    std::string m_LastErrorText;
    int32_t m_LastErrorCode = 0;
    uint64_t m_PausedDSPTotal = 0;
    uint64_t m_PauseStartDSPClock = 0;
    int32_t m_DefaultDSPBufferLength = 0;
    std::atomic<bool> m_ConfigurationChanged{false};
    std::atomic<bool> m_DeviceWasChanged{false};
    std::atomic<bool> m_ResetRequested{false};
    int32_t m_ConfigurationCallbackDepth = 0;
    audiokit::DSP* m_MasterDSP = nullptr;
    SoundManager* m_SoundManager = nullptr;
    AudioEffectRegistry* m_EffectRegistry = nullptr;
    std::atomic<ScriptAudioBuffers*> m_ScriptAudioBuffers{nullptr};
    uint8_t m_RequestedDeviceGUID[16] = {};
    uint8_t m_CurrentDeviceGUID[16] = {};
    // Session data handed to the kit's init: category code and two flag bytes.
    struct SessionData
    {
        int32_t category = 1;
        uint8_t flags[2] = {0, 1};
    } m_SessionData;
};

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_SpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Align();
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}

// The engine's memory label for the kit's memory type (1 and 2 stream, 4 sample data, 8 the
// system's lasting records, every other type the kit's general label).
MemLabelIdentifier AudioKitMemoryLabel(uint32_t kitMemoryType);

AudioManager* GetAudioManagerPtr();
AudioManager& GetAudioManager();

// 1 when b <= 0, else 1 - (1 - a)^(1 / b), with the fast log2 and exp2 the mixer runtime uses.
float CalculateSmoothingCoefficient(float a, float b);
// 2^y as (1 + 0.6822701 f + 0.31772992 f^2) x 2^floor(y), f the fraction of y.
float AudioFastExp2(float y);

void RegisterClass_AudioManager();
