#pragma once
// AudioSource (class 82): the component that makes a game object audible. It plays its clip on
// one main channel, any number of fire-and-forget one-shot channels on top of it, or, without a
// clip, the script filter of its own object as a generator. It computes its 3D parameters itself
// (distance gain through the kit's roll-off callback, pan level, spread, reverb send, its own
// Doppler pitch) and routes every channel through two groups of its own: "ASrcDryGroup" under
// "ASrcWetGroup", whose chain holds the object's filters, under the output parent ("FX_UseVol",
// or "NoFX_UseVol" when it bypasses the listener's effects).
//
//     AudioSource* source = go->QueryComponent<AudioSource>();
//     source->SetClip(clip);
//     source->Play(0.0);                     // starts at the manager's next update
//     source->Play(-0.5);                    // half a second after that update
//     source->Play(dspTime + 2.0);           // at that DSP time (paused time excluded)
//     source->PlayOneShot(*blip, 0.8f);      // on top, never loops
//     source->Stop(true);                    // the main channel and every one-shot
//
// Main thread only; the kit's channel callbacks arrive during the manager's update.

#include <cstdint>

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Vector3.h"

class AudioClip;
struct QuellinAudioSpatializerData;
class AudioMixerGroup;
namespace audiokit
{
class Channel;
class ChannelGroup;
class DSP;
} // namespace audiokit

// The stored reference to the mixer group a source plays into ("PPtr<AudioMixerGroup>"); the
// identifier is kept and handed on, the mixer resolves it.
struct AudioSourceOutputGroup
{
    static constexpr const char* kPPtrTypeName = "PPtr<AudioMixerGroup>";
};

class AudioSource : public AudioBehaviour, public SoundChannelOwner
{
    QUELLIN_OBJECT_CLASS(AudioSource, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum RolloffMode : int32_t
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };
    static constexpr int kCurrentVersion = 4;

    AudioSource(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioSource() override;
    static void InitializeClass();

    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;
    void CleanupBeforeDestroy() override;

    // The manager's calls.
    void UpdatePauseState() override;
    void UpdateAllChannels3D() override;
    void ApplyScheduledStart(uint64_t dspClockStart) override;
    void PlayingFilterReleased() override;
    // The channel's calls.
    void RemoveChannel(const SoundChannel& channel) override;
    void UpdateEffectActivity(bool force) override;

    // Playback. start: 0 at once, > 0 an absolute DSP time, < 0 minus a delay from the next update.
    void Play(double start = 0.0);
    void Stop(bool stopOneShots);
    void Pause();
    void PlayOneShot(AudioClip& clip, float volumeScale = 1.0f);
    bool IsPlaying() const;
    void ShiftScheduledStart(uint64_t delta);
    // Releases the kit objects: channels, the filters' units, the spatializer, the groups.
    void Cleanup();

    // Settings passed to every channel.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    int32_t GetPriority() const { return m_Priority; }
    void SetPriority(int32_t priority);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetSpatialBlend() const;
    void SetSpatialBlend(float blend);
    bool GetSpatialize() const { return m_Spatialize; }
    void SetSpatialize(bool spatialize);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    int32_t GetRolloffMode() const { return m_RolloffMode; }

    AudioClip* GetClip() const;
    void SetClip(AudioClip* clip);
    int32_t GetOutputGroupID() const { return m_OutputGroup.GetInstanceID(); }
    void SetOutputGroupID(int32_t groupInstanceID);

    float GetTime() const;
    void SetTime(float seconds);
    uint32_t GetTimeSamples() const;
    void SetTimeSamples(uint32_t samples);

    // Routing and the effect chain.
    void SetupGroups();
    void ReparentGroups();
    void ApplyFilters();
    bool CollectFilterDSPs(bool create, dynamic_array<audiokit::DSP*>& out);
    void ApplyChannelProperties();
    void UpdateChannel3D(SoundChannel& channel);

    // Distance gain: the roll-off of the mode at the listener's distance, the spatializer's
    // attenuation when it has one.
    float CalculateGain();
    static float RolloffCallback(audiokit::Channel* channel, float distance);
    // The value a curve gives at a distance: read at distance / max with more than one key,
    // else its first key.
    float ReadCurve(const AnimationCurve& curve, float distance) const;
    // The reverb send level in millibels for a reverb-zone-mix curve value.
    static int ReverbRoomFromMix(float mix);
    // The Doppler pitch factor for a spatial blend and a radial speed away from the listener.
    static float DopplerFactor(float blend, float dopplerScale, float dopplerLevel, float radialSpeed);

    // The curves (Reset empties them; CheckConsistency repairs them).
    AnimationCurve& GetCustomCurve(int which);
    enum Curve
    {
        kRolloffCurve = 0,
        kPanLevelCurve = 1,
        kSpreadCurve = 2,
        kReverbZoneMixCurve = 3,
    };

    // What playback has made (tests and tools read it).
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    size_t GetOneShotCount() const;
    audiokit::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    audiokit::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    audiokit::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    uint32_t GetUpdateModeValue() const { return m_UpdateMode; }
    bool WasUpgraded() const { return m_Upgraded; }

    // Serialized settings (defaults of a constructed source).
    float m_Pan2D = 0.0f;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    bool m_SpatializePostEffects = false;
    int32_t m_RolloffMode = kRolloffLogarithmic;

    // Legacy roll-off (version 1 data): a custom curve from the old factor and volume limits.
    void BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume);

private:
    struct OneShot
    {
        SoundListNode<OneShot> node{this};
        AudioSource* owner = nullptr;
        SoundChannel channel;
    };
    template<class F>
    void ForEachChannel(F&& f);
    audiokit::ChannelGroup* OutputParent() const;
    // The output group, when the stored reference names one; its mixer woken before playing.
    AudioMixerGroup* GetOutputGroup() const;
    void WakeOutputMixer();
    void SetDistanceLowpass(float distance);
    void SetPanAndSpread(SoundChannelInstance& channel, float distance);
    void SetReverbMix(SoundChannelInstance& channel, float distance);
    bool AreAllChannelsVirtual();
    void RefreshConeOrientation();
    Vector3f CurrentVelocity(const Vector3f& position);
    void ReleaseSpatializer();
    float ListenerDistance(const Vector3f& position) const;

    PPtr<AudioSourceOutputGroup> m_OutputGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    AnimationCurve m_Curves[4];

    SoundList<OneShot> m_OneShots;
    SoundChannel m_Channel;
    audiokit::ChannelGroup* m_DryGroup = nullptr;
    audiokit::ChannelGroup* m_WetGroup = nullptr;
    uint32_t m_UpdateMode = 0;
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    Vector3f m_PassVelocity = Vector3f(0, 0, 0);
    bool m_HasPassVelocity = false;
    // The listener distance of the last 3D update, which the kit's distance-gain call reads.
    float m_PassDistance = 0.0f;
    float m_PassBlend = 0.0f; // the spatial blend read for the channel being updated
    bool m_HasPassDistance = false;
    uint64_t m_PauseStartClock = 0;
    uint32_t m_StartSample = 0;
    bool m_Paused = true;
    audiokit::DSP* m_PlayingDSP = nullptr;
    audiokit::DSP* m_SpatializerDSP = nullptr;
    QuellinAudioSpatializerData* m_SpatializerData = nullptr; // owned by the spatializer's unit
    bool m_Upgraded = false;

    template<class TransferFunction>
    void TransferSettings(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferLegacy(TransferFunction& transfer);
};

template<class TransferFunction>
void AudioSource::TransferSettings(TransferFunction& transfer)
{
    transfer.Transfer(m_OutputGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_Curves[kRolloffCurve], "rolloffCustomCurve");
    transfer.Transfer(m_Curves[kPanLevelCurve], "panLevelCustomCurve");
    transfer.Transfer(m_Curves[kSpreadCurve], "spreadCustomCurve");
    transfer.Transfer(m_Curves[kReverbZoneMixCurve], "reverbZoneMixCustomCurve");
}

template<class TransferFunction>
void AudioSource::TransferLegacy(TransferFunction& transfer)
{
    float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 0.1f;
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(minVolume, "m_MinVolume");
    transfer.Transfer(maxVolume, "m_MaxVolume");
    transfer.Transfer(rolloffFactor, "m_RolloffFactor");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Align();
    BuildLegacyRolloffCurve(rolloffFactor, minVolume, maxVolume);
    m_RolloffMode = kRolloffCustom;
    // The legacy curve's times are distances, but curves are read at distance / max distance:
    // it is rescaled like the curves of version 2.
    if (m_MaxDistance > 0.0f)
        m_Curves[kRolloffCurve].ScaleTime(1.0f / m_MaxDistance);
}

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kCurrentVersion);
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(kCurrentVersion - 1))
    {
        m_Upgraded = true;
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            TransferLegacy(transfer);
            return;
        }
        TransferSettings(transfer);
        if (transfer.IsVersionSmallerOrEqual(2) && m_MaxDistance > 0.0f)
            for (int c : {kRolloffCurve, kPanLevelCurve, kSpreadCurve})
                m_Curves[c].ScaleTime(1.0f / m_MaxDistance);
        return;
    }
    TransferSettings(transfer);
}

// The distance gain of the source's roll-off mode at a distance, clamped to [0, 1].
float CalculateRolloffGain(const AudioSource& source, float distance);

void RegisterClass_AudioSource();
