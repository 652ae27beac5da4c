#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(AudioSource, 82, "", false, &AudioSource::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

namespace
{
constexpr int32_t kRigidbodyClassID = 54;
constexpr float kSpeedOfSound = 340.0f;

void HandleDidAddComponent(Component* receiver, int32_t, MessageData&)
{
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

AudioManager* LiveAudio()
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr && audio->GetFMODSystem() != nullptr ? audio : nullptr;
}

Vector3f WorldPosition(const GameObject& go)
{
    Transform* t = static_cast<Transform*>(go.GetTransformComponent());
    return t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// A curve that must not be empty: the replacement keys, else one key clamped to [0, hi].
void RepairCurve(AnimationCurve& curve, std::initializer_list<Keyframe> whenEmpty, float hi)
{
    curve.RemoveInvalidKeys();
    if (curve.GetKeyCount() == 0)
    {
        for (const Keyframe& key : whenEmpty)
            curve.AddKey(key);
        return;
    }
    if (curve.GetKeyCount() == 1)
    {
        Keyframe key = curve.GetKey(0);
        key.value = std::clamp(key.value, 0.0f, hi);
        curve.Assign(&key, &key + 1);
    }
}
} // namespace

void AudioSource::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<AudioSource>(), kOnDidAddComponent, &HandleDidAddComponent,
                                                nullptr);
}

AudioSource::AudioSource(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Curves[kPanLevelCurve].AddKey(Keyframe(0.0f, 1.0f));
    m_Curves[kSpreadCurve].AddKey(Keyframe(0.0f, 0.0f));
    m_Curves[kReverbZoneMixCurve].AddKey(Keyframe(0.0f, 1.0f));
    RepairCurve(m_Curves[kRolloffCurve], {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)}, 1.0f);
}

AudioSource::~AudioSource()
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        if (instance->GetOwner() == this)
            instance->SetOwner(nullptr);
    m_Channel.Release();
    while (!m_OneShots.Empty())
    {
        OneShot* shot = m_OneShots.First()->owner;
        shot->node.Unlink();
        if (SoundChannelInstance* instance = shot->channel.GetInstance())
            instance->SetOwner(nullptr);
        shot->~OneShot();
        LabeledDelete(shot, kMemAudio);
    }
}

void AudioSource::CleanupBeforeDestroy()
{
    Cleanup();
    Super::CleanupBeforeDestroy();
}

// ---- Settings --------------------------------------------------------------------------------

void AudioSource::ResetToDefaults()
{
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = m_Mute = m_Spatialize = m_SpatializePostEffects = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    for (AnimationCurve& curve : m_Curves)
        curve.EraseKeys(0, curve.GetKeyCount());
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN takes the lower bound, like every stored value of the module.
    auto clampValue = [](float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); };
    m_Volume = clampValue(m_Volume, 0.0f, 1.0f);
    m_Pitch = clampValue(m_Pitch, -3.0f, 3.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_DopplerLevel = clampValue(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::isnan(m_MinDistance) || m_MinDistance <= 0.0f ? 0.0f : std::min(m_MinDistance, 3.0e38f);
    // At least a millionth beyond the minimum, and at least the next float: from about 8 up the
    // millionth is lost in the rounding and would leave both equal.
    const float lowestMax = std::max(m_MinDistance + 0.000001f, std::nextafter(m_MinDistance, 3.4e38f));
    if (std::isnan(m_MaxDistance) || m_MaxDistance < lowestMax)
        m_MaxDistance = lowestMax;
    m_MaxDistance = std::min(m_MaxDistance, 3.4e38f);
    if (!std::isfinite(m_Pan2D))
        m_Pan2D = 0.0f;
    RepairCurve(m_Curves[kRolloffCurve], {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)}, 1.0f);
    RepairCurve(m_Curves[kPanLevelCurve], {Keyframe(0.0f, 0.0f)}, 1.0f);
    RepairCurve(m_Curves[kSpreadCurve], {Keyframe(0.0f, 0.0f)}, 1.0f);
    RepairCurve(m_Curves[kReverbZoneMixCurve], {Keyframe(0.0f, 1.0f)}, 1.1f);
    // Older data whose clip is not marked 3D plays 2D, without a reverb send.
    if (m_Upgraded && m_Curves[kPanLevelCurve].GetKeyCount() == 1)
        if (AudioClip* clip = m_AudioClip.Resolve(); clip != nullptr && !clip->m_Legacy3D)
        {
            Keyframe pan = m_Curves[kPanLevelCurve].GetKey(0);
            pan.value = 0.0f;
            m_Curves[kPanLevelCurve].Assign(&pan, &pan + 1);
            Keyframe mix = m_Curves[kReverbZoneMixCurve].GetKey(0);
            mix.value = 0.0f;
            m_Curves[kReverbZoneMixCurve].Assign(&mix, &mix + 1);
        }
}

AnimationCurve& AudioSource::GetCustomCurve(int which)
{
    return m_Curves[std::clamp(which, 0, 3)];
}

void AudioSource::BuildLegacyRolloffCurve(float f, float lo, float hi)
{
    const float volume = m_Volume;
    auto gain = [&](float x) {
        const float divisor = (x - 1.0f) * f + 1.0f;
        float g = divisor > 0.0f ? volume / divisor : volume;
        return std::max(std::min(g, hi), lo);
    };
    AnimationCurve& curve = m_Curves[kRolloffCurve];
    curve.EraseKeys(0, curve.GetKeyCount());
    curve.AddKey(Keyframe(0.0f, gain(0.0f)));
    for (float t = 0.1f; t < m_MaxDistance; t *= 2.0f)
    {
        const float step = t / 10.0f;
        curve.AddKey(Keyframe(t, gain(t), (gain(t) - gain(t - step)) / step, (gain(t + step) - gain(t)) / step));
    }
    curve.AddKey(Keyframe(m_MaxDistance, gain(m_MaxDistance)));
}

float AudioSource::ReadCurve(const AnimationCurve& curve, float distance) const
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    if (m_MaxDistance > 0.0f && curve.GetKeyCount() > 1)
        return curve.Evaluate(distance / m_MaxDistance);
    return curve.GetKey(0).value;
}

// ---- Life --------------------------------------------------------------------------------------

void AudioSource::AwakeAfterLoad(int32_t mode)
{
    if (GetEnabled() && GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
    {
        ApplyChannelProperties();
        if ((mode & 0xd) != 0)
            m_LastPosition = WorldPosition(GetGameObject());
    }
    Super::AwakeAfterLoad(mode);
}

void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsWorldPlaying())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
    Cleanup();
}

template<class F>
void AudioSource::ForEachChannel(F&& f)
{
    for (SoundListNode<OneShot>* n = m_OneShots.First(); n != m_OneShots.End();)
    {
        OneShot* shot = n->owner;
        n = n->next;
        if (SoundChannelInstance* instance = shot->channel.GetInstance())
            f(*instance, true);
    }
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        f(*instance, false);
}

size_t AudioSource::GetOneShotCount() const
{
    return m_OneShots.Size();
}

void AudioSource::Update()
{
    if (m_UpdateMode == 0)
        m_UpdateMode = AudioListener::GetUpdateMode(GetGameObject());
    if (m_UpdateMode == AudioListener::kUpdateModeFrame && IsAddedToManager())
        UpdateAllChannels3D();
}

void AudioSource::FixedUpdate()
{
    if (m_UpdateMode == 0)
        m_UpdateMode = AudioListener::GetUpdateMode(GetGameObject());
    if (m_UpdateMode == AudioListener::kUpdateModeFixed && IsAddedToManager())
        UpdateAllChannels3D();
}

// ---- Playback ----------------------------------------------------------------------------------

AudioClip* AudioSource::GetClip() const
{
    return m_AudioClip.Resolve();
}

void AudioSource::SetClip(AudioClip* clip)
{
    const int32_t id = clip != nullptr ? clip->GetInstanceID() : 0;
    if (id == m_AudioClip.GetInstanceID())
        return;
    Stop(true);
    m_AudioClip.SetInstanceID(id);
}

void AudioSource::SetOutputGroupID(int32_t groupInstanceID)
{
    if (groupInstanceID == m_OutputGroup.GetInstanceID())
        return;
    m_OutputGroup.SetInstanceID(groupInstanceID);
    SetupGroups();
}

void AudioSource::Play(double start)
{
    AudioManager* audio = LiveAudio();
    if (audio == nullptr || std::isnan(start))
        return;
    if (!IsAddedToManager())
    {
        LogWarningMessage(FormatString("Can not play a disabled audio source (instance %d)", GetInstanceID()));
        return;
    }
    SetupGroups();
    WakeOutputMixer();
    AudioClip* clip = GetClip();
    if (clip != nullptr && clip->GetSoundLoadState() == SoundHandle::kLoadStateNone)
        clip->LoadAudioData();
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        AUDIO_KIT_CALL(instance->setChannelGroup(m_DryGroup));
        if (instance->IsPaused() && m_Paused)
        {
            ApplyChannelProperties();
            m_Paused = false;
            UpdatePauseState();
            return;
        }
        Stop(false);
    }
    if (clip != nullptr)
    {
        m_Channel = clip->CreateChannel(true, 0);
        SoundChannelInstance* instance = m_Channel.GetInstance();
        if (instance == nullptr)
            return;
        instance->SetOwner(this);
    }
    else
    {
        dynamic_array<audiokit::DSP*> units(kMemAudio);
        if (!CollectFilterDSPs(true, units) || units.empty())
            return;
        void* userData = nullptr;
        AUDIO_KIT_CALL(units[0]->getUserData(&userData));
        AudioCustomFilter* filter = AudioCustomFilter::FromDSPUserData(userData);
        if (filter == nullptr)
        {
            LogWarningMessage(FormatString("Only custom filters can be played. Please add a custom filter or an "
                                           "audioclip to the audiosource (%s).",
                                           GetGameObject().GetName()));
            return;
        }
        if (filter->GetListener() != nullptr)
        {
            LogWarningMessage(FormatString(
                "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like "
                "lowpass are instantiated separately, the custom script DSP filter components may only be used by "
                "either the AudioSource or AudioListener at a time. In this case it was attached to the "
                "AudioListener first, so it remains connected to this. (instance %d)",
                GetInstanceID()));
            return;
        }
        filter->SetPlayingSource(this);
        m_PlayingDSP = units[0];
        AUDIO_KIT_CALL(m_PlayingDSP->remove());
        audiokit::Channel* fmodChannel = nullptr;
        const audiokit::Result result =
            audio->GetFMODSystem()->playDSP(audiokit::kChannelFree, m_PlayingDSP, true, &fmodChannel);
        if (result == audiokit::kErrTooManyChannels)
        {
            LogWarningMessage(
                FormatString("Ran out of virtual channels. Sound will not be played. (instance %d)", GetInstanceID()));
            return;
        }
        if (result != audiokit::kOK || fmodChannel == nullptr)
        {
            LogErrorMessage(FormatString("Sound could not be played. FMOD Error: %s (instance %d)",
                                         AudioKitErrorText(result).c_str(), GetInstanceID()));
            return;
        }
        const unsigned mode = audiokit::kModeLoopNormal | audiokit::kMode3D | audiokit::kModeSoftware;
        AUDIO_KIT_CALL(fmodChannel->setMode(mode));
        int samplerate = 0;
        AUDIO_KIT_CALL(GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL));
        AUDIO_KIT_CALL(fmodChannel->setFrequency(static_cast<float>(samplerate)));
        m_Channel = SoundChannel::Create(SoundHandle(), true);
        m_Channel->SetFMODChannel(fmodChannel);
        m_Channel->SetOwner(this);
    }
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return;
    AUDIO_KIT_CALL(instance->setChannelGroup(m_DryGroup));
    ApplyFilters();
    ApplyChannelProperties();
    m_Paused = false;
    AUDIO_KIT_CALL(instance->SetPositionPCM(m_StartSample));
    audio->ScheduleSource(this, start);
}

void AudioSource::ApplyScheduledStart(uint64_t dspClockStart)
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        AUDIO_KIT_CALL(instance->setDelay(audiokit::kDelayDSPClockStart, static_cast<uint32_t>(dspClockStart >> 32),
                                          static_cast<uint32_t>(dspClockStart & 0xFFFFFFFFu)));
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* audio = LiveAudio();
    if (audio == nullptr || audio->IsAudioDisabled())
        return;
    if (!IsAddedToManager())
    {
        LogWarningMessage(FormatString("Can not play a disabled audio source (instance %d)", GetInstanceID()));
        return;
    }
    if (!std::isfinite(volumeScale))
        return;
    SetupGroups();
    WakeOutputMixer();
    if (clip.GetSoundLoadState() == SoundHandle::kLoadStateNone)
        clip.LoadAudioData();
    void* memory = LabeledNew(sizeof(OneShot), kMemAudio, alignof(OneShot), __FILE__, __LINE__);
    OneShot* shot = new (memory) OneShot();
    shot->owner = this;
    shot->channel = clip.CreateChannel(true, 0);
    SoundChannelInstance* instance = shot->channel.GetInstance();
    if (instance == nullptr)
    {
        shot->~OneShot();
        LabeledDelete(shot, kMemAudio);
        return;
    }
    instance->SetOneShot(true);
    instance->SetVolumeScale(volumeScale);
    AUDIO_KIT_CALL(instance->SetLoop(false));
    instance->SetOwner(this);
    ApplyFilters();
    if (m_DryGroup != nullptr)
        AUDIO_KIT_CALL(instance->setChannelGroup(m_DryGroup));
    const Vector3f p = WorldPosition(GetGameObject());
    const audiokit::Vector position{p.x, p.y, p.z};
    AUDIO_KIT_CALL(instance->set3DAttributes(&position, nullptr));
    m_OneShots.PushBack(shot->node);
    ApplyChannelProperties();
    UpdateChannel3D(shot->channel);
    audio->AddAudioSource(this);
    m_Paused = false;
    UpdatePauseState();
}

void AudioSource::Stop(bool stopOneShots)
{
    ClearScheduledStart();
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->Stop();
        // The source lets the channel go: its end comes on a later kit update, when this source
        // may be destroyed already, and must not reach back to it.
        if (instance->GetOwner() == this)
            instance->SetOwner(nullptr);
    }
    m_Channel.Release();
    if (stopOneShots && !m_OneShots.Empty())
    {
        // Stopping removes records from the list, so the channels are collected first.
        dynamic_array<SoundChannel> stopList(kMemTempAlloc);
        stopList.reserve(m_OneShots.Size());
        for (SoundListNode<OneShot>* n = m_OneShots.First(); n != m_OneShots.End(); n = n->next)
            stopList.push_back(n->owner->channel);
        for (SoundChannel& channel : stopList)
            if (SoundChannelInstance* instance = channel.GetInstance())
                instance->Stop();
    }
    if (m_PlayingDSP != nullptr)
    {
        audiokit::DSP* dsp = m_PlayingDSP;
        m_PlayingDSP = nullptr;
        AUDIO_KIT_CALL(dsp->remove());
        void* userData = nullptr;
        if (dsp->getUserData(&userData) == audiokit::kOK)
            if (AudioCustomFilter* filter = AudioCustomFilter::FromDSPUserData(userData))
                filter->SetPlayingSource(nullptr);
    }
    if (m_OneShots.Empty())
    {
        if (GetGameObjectPtr() != nullptr && LiveAudio() != nullptr)
        {
            dynamic_array<audiokit::DSP*> units(kMemTempAlloc);
            CollectFilterDSPs(false, units);
            for (audiokit::DSP* dsp : units)
                AUDIO_KIT_CALL(dsp->remove());
        }
        if (AudioManager* audio = GetAudioManagerPtr())
            audio->RemoveAudioSource(this);
    }
}

void AudioSource::PlayingFilterReleased()
{
    Stop(true);
}

void AudioSource::RemoveChannel(const SoundChannel& channel)
{
    SoundChannelInstance* gone = channel.GetInstance();
    if (gone == nullptr)
        return;
    if (m_Channel.GetInstance() == gone)
    {
        m_Channel.Release();
        ClearScheduledStart();
        if (AudioManager* audio = GetAudioManagerPtr())
            audio->UnScheduleSource(this);
        return;
    }
    for (SoundListNode<OneShot>* n = m_OneShots.First(); n != m_OneShots.End();)
    {
        OneShot* shot = n->owner;
        n = n->next;
        if (shot->channel.GetInstance() != gone)
            continue;
        shot->node.Unlink();
        shot->channel.Release();
        shot->~OneShot();
        LabeledDelete(shot, kMemAudio);
    }
}

void AudioSource::Pause()
{
    m_Paused = true;
    UpdatePauseState();
}

void AudioSource::UpdatePauseState()
{
    AudioManager* audio = GetAudioManagerPtr();
    const bool managerPause = audio != nullptr && audio->ShouldSourceBePaused();
    if (audio != nullptr)
    {
        const uint64_t now = audio->GetCurrentDSPClock();
        if (managerPause && m_PauseStartClock == 0)
            m_PauseStartClock = std::max<uint64_t>(now, 1);
        else if (!managerPause && m_PauseStartClock != 0)
        {
            if (HasScheduledStart())
                ShiftScheduledStart(now - std::min(now, m_PauseStartClock));
            m_PauseStartClock = 0;
        }
    }
    const bool paused = managerPause || m_Paused;
    ForEachChannel([&](SoundChannelInstance& instance, bool) { instance.SetPaused(paused); });
    UpdateEffectActivity(false);
}

void AudioSource::ShiftScheduledStart(uint64_t delta)
{
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr || !HasScheduledStart())
        return;
    unsigned high = 0, low = 0;
    if (AUDIO_KIT_CALL(instance->getDelay(audiokit::kDelayDSPClockStart, &high, &low)) != 0)
        return;
    const uint64_t start = ((static_cast<uint64_t>(high) << 32) | low) + delta;
    AUDIO_KIT_CALL(instance->setDelay(audiokit::kDelayDSPClockStart, static_cast<uint32_t>(start >> 32),
                                      static_cast<uint32_t>(start & 0xFFFFFFFFu)));
}

bool AudioSource::IsPlaying() const
{
    const bool scheduled = IsScheduled();
    if ((scheduled || !m_OneShots.Empty()) && !m_Paused)
        return true;
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return false;
    bool playing = false;
    if (instance->isPlaying(&playing) != 0)
        return instance->IsQueued();
    if (!playing)
        return false;
    return !instance->IsPaused();
}

void AudioSource::Cleanup()
{
    Stop(true);
    if (GameObject* go = GetGameObjectPtr())
        ReleaseFilterUnits(*go);
    ReleaseSpatializer();
    if (m_DryGroup != nullptr)
        AUDIO_KIT_CALL(m_DryGroup->release());
    if (m_WetGroup != nullptr)
        AUDIO_KIT_CALL(m_WetGroup->release());
    m_DryGroup = m_WetGroup = nullptr;
}

// ---- Parameters ----------------------------------------------------------------------------------

void AudioSource::SetVolume(float value)
{
    if (std::isnan(value))
        return;
    m_Volume = Clamp01(value);
    float v = m_Volume;
    float a = 1.0f;
    if (m_SpatializerData != nullptr && m_SpatializerDSP != nullptr)
    {
        a = (CalculateGain() - 1.0f) * m_SpatializerData->spatialblend + 1.0f;
        if (!m_SpatializePostEffects || m_BypassEffects)
        {
            v *= a;
            a = 1.0f;
        }
        audiokit::DSPConnection* dspCon = nullptr;
        if (AUDIO_KIT_CALL(m_SpatializerDSP->getInput(0, NULL, &dspCon)) == 0 && dspCon != nullptr)
        {
            const float gain = a;
            AUDIO_KIT_CALL(dspCon->setMix(gain));
        }
    }
    if (m_DryGroup != nullptr)
    {
        const float audibilityFactor = a;
        AUDIO_KIT_CALL(m_DryGroup->setAudibilityFactor(audibilityFactor));
    }
    ForEachChannel([&](SoundChannelInstance& instance, bool) { instance.SetVolume(v); });
}

void AudioSource::SetPitch(float x)
{
    if (std::isinf(x))
    {
        LogWarningMessage("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        return;
    }
    if (std::isnan(x))
    {
        LogWarningMessage("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    if (AudioClip* clip = GetClip(); clip != nullptr && x < 0.0f && clip->GetCompressionFormat() != 0 &&
                                     clip->GetLoadType() != SampleClip::kClipLoadDecoded)
    {
        LogWarningMessage("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                          "supported for AudioClips which are stored in an uncompressed format or will be "
                          "decompressed at load time.");
        return;
    }
    m_Pitch = x;
    ForEachChannel([&](SoundChannelInstance& instance, bool) { instance.SetPitch(x); });
}

void AudioSource::SetPriority(int32_t priority)
{
    m_Priority = std::clamp(priority, 0, 256);
    ForEachChannel([&](SoundChannelInstance& instance, bool) { AUDIO_KIT_CALL(instance.setPriority(m_Priority)); });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    ForEachChannel([&](SoundChannelInstance& instance, bool oneShot) {
        AUDIO_KIT_CALL(instance.SetLoop(oneShot ? false : loop));
    });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([&](SoundChannelInstance& instance, bool) { AUDIO_KIT_CALL(instance.setMute(mute)); });
}

void AudioSource::SetDopplerLevel(float level)
{
    if (std::isnan(level))
        return;
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachChannel(
        [&](SoundChannelInstance& instance, bool) { AUDIO_KIT_CALL(instance.set3DDopplerLevel(m_DopplerLevel)); });
}

void AudioSource::SetMinDistance(float distance)
{
    if (std::isnan(distance))
        return;
    m_MinDistance = distance <= 0.0f ? 0.0f : distance;
    ForEachChannel([&](SoundChannelInstance& instance, bool) {
        AUDIO_KIT_CALL(instance.set3DMinMaxDistance(m_MinDistance, m_MaxDistance));
    });
}

void AudioSource::SetMaxDistance(float distance)
{
    if (std::isnan(distance))
        return;
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachChannel([&](SoundChannelInstance& instance, bool) {
        AUDIO_KIT_CALL(instance.set3DMinMaxDistance(m_MinDistance, m_MaxDistance));
    });
}

float AudioSource::GetSpatialBlend() const
{
    return m_Curves[kPanLevelCurve].GetKeyCount() > 0 ? m_Curves[kPanLevelCurve].GetKey(0).value : 0.0f;
}

void AudioSource::SetSpatialBlend(float blend)
{
    if (std::isnan(blend))
        return;
    Keyframe key(0.0f, Clamp01(blend));
    m_Curves[kPanLevelCurve].Assign(&key, &key + 1);
}

void AudioSource::SetSpatialize(bool spatialize)
{
    const bool changed = spatialize != m_Spatialize;
    m_Spatialize = spatialize;
    if ((m_SpatializerDSP != nullptr) != spatialize)
        SetupGroups();
    if (changed)
        RefreshConeOrientation();
}

void AudioSource::RefreshConeOrientation()
{
    ForEachChannel([](SoundChannelInstance& instance, bool) {
        audiokit::Vector vec{};
        if (AUDIO_KIT_CALL(instance.get3DConeOrientation(&vec)) == 0)
            AUDIO_KIT_CALL(instance.set3DConeOrientation(&vec));
    });
}

float AudioSource::GetTime() const
{
    AudioClip* clip = GetClip();
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        unsigned ms = 0;
        return instance->GetPositionMS(&ms) == 0 ? static_cast<float>(ms) * 0.001f : 0.0f;
    }
    if (clip != nullptr && clip->GetFrequency() != 0)
        return static_cast<float>(m_StartSample) / static_cast<float>(clip->GetFrequency());
    return 0.0f;
}

void AudioSource::SetTime(float seconds)
{
    AudioClip* clip = GetClip();
    if (clip == nullptr || !std::isfinite(seconds))
    {
        if (clip == nullptr)
            m_StartSample = 0;
        return;
    }
    const double samples = std::clamp(static_cast<double>(seconds) * clip->GetFrequency(), 0.0, 4294967295.0);
    const uint32_t n = static_cast<uint32_t>(samples);
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        AUDIO_KIT_CALL(instance->SetPositionPCM(n));
    m_StartSample = n;
}

uint32_t AudioSource::GetTimeSamples() const
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        unsigned position = 0;
        return instance->GetPositionPCM(&position) == 0 ? position : m_StartSample;
    }
    return m_StartSample;
}

void AudioSource::SetTimeSamples(uint32_t samples)
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        AUDIO_KIT_CALL(instance->SetPositionPCM(samples));
    m_StartSample = samples;
}

// ---- Routing and the effect chain ------------------------------------------------------------------

AudioMixerGroup* AudioSource::GetOutputGroup() const
{
    return dynamic_cast<AudioMixerGroup*>(ResolvePPtrInstanceID(m_OutputGroup.GetInstanceID()));
}

void AudioSource::WakeOutputMixer()
{
    if (AudioMixerGroup* group = GetOutputGroup())
        if (AudioMixer* mixer = group->GetAudioMixer())
            mixer->WakeUp();
}

audiokit::ChannelGroup* AudioSource::OutputParent() const
{
    AudioManager& audio = GetAudioManager();
    // The channel group the output group's mixer gives, else the manager's branch.
    if (AudioMixerGroup* group = GetOutputGroup())
        if (AudioMixer* mixer = group->GetAudioMixer())
            if (audiokit::ChannelGroup* into = mixer->GetGroupChannelGroup(group->GetGroupID()))
                return into;
    return m_BypassListenerEffects ? audio.GetChannelGroup_NoFX_UseVolume() : audio.GetChannelGroup_FX_UseVolume();
}

void AudioSource::ReleaseSpatializer()
{
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
    {
        AUDIO_KIT_CALL(m_SpatializerDSP->release());
        m_SpatializerDSP = nullptr;
    }
}

void AudioSource::SetupGroups()
{
    AudioManager* audio = LiveAudio();
    if (audio == nullptr)
        return;
    if (m_DryGroup == nullptr)
        AUDIO_KIT_CALL(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_DryGroup));
    if (m_WetGroup == nullptr)
        AUDIO_KIT_CALL(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_WetGroup));
    if (!m_Spatialize)
        ReleaseSpatializer();
    else if (m_SpatializerDSP == nullptr && audio->HasSpatializerPluginName())
    {
        AudioEffectDefinitionHandle* definition = audio->GetSpatializerDefinition();
        if (definition == nullptr)
            LogWarningMessage(FormatString(
                "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio "
                "project settings, but the associated plugin was not found or initialized properly. Please make "
                "sure that the selected spatializer is compatible with the target. (instance %d)",
                GetInstanceID()));
        else
        {
            m_SpatializerDSP =
                InstantiateAudioEffect(*definition, audio->GetFMODSystem(), nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP == nullptr)
                LogWarningMessage(FormatString(
                    "Audio source failed to initialize audio spatializer. Please check that the project audio "
                    "settings and make sure that the selected spatializer is compatible with the target. (instance "
                    "%d)",
                    GetInstanceID()));
            else
                ApplyFilters();
        }
    }
    ReparentGroups();
    UpdateAllChannels3D();
}

void AudioSource::ReparentGroups()
{
    if (m_DryGroup == nullptr || m_WetGroup == nullptr)
        return;
    audiokit::ChannelGroup* newParentGroup = OutputParent();
    audiokit::ChannelGroup* parentGroup = nullptr;
    if (m_BypassEffects)
    {
        AUDIO_KIT_CALL(m_DryGroup->getParentGroup(&parentGroup));
        if (parentGroup != newParentGroup)
            AUDIO_KIT_CALL(newParentGroup->addGroup(m_DryGroup));
    }
    else
    {
        AUDIO_KIT_CALL(m_DryGroup->getParentGroup(&parentGroup));
        if (parentGroup != m_WetGroup)
            AUDIO_KIT_CALL(m_WetGroup->addGroup(m_DryGroup));
    }
    parentGroup = nullptr;
    AUDIO_KIT_CALL(m_WetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        AUDIO_KIT_CALL(newParentGroup->addGroup(m_WetGroup));
    ApplyFilters();
    UpdateEffectActivity(false);
}

bool AudioSource::CollectFilterDSPs(bool create, dynamic_array<audiokit::DSP*>& out)
{
    ForEachFilterUnit(GetGameObject(), create, [&out](audiokit::DSP* dsp, AudioCustomFilter*) { out.push_back(dsp); });
    return !out.empty();
}

void AudioSource::ApplyFilters()
{
    if (m_WetGroup == nullptr || GetGameObjectPtr() == nullptr)
        return;
    dynamic_array<audiokit::DSP*> units(kMemTempAlloc);
    CollectFilterDSPs(true, units);
    for (audiokit::DSP* dsp : units)
    {
        if (dsp == m_PlayingDSP)
            continue;
        AUDIO_KIT_CALL(dsp->remove());
        AUDIO_KIT_CALL(m_WetGroup->addDSP(dsp, 0));
    }
    if (m_SpatializerDSP != nullptr)
    {
        AUDIO_KIT_CALL(m_SpatializerDSP->remove());
        if (m_BypassEffects || !m_SpatializePostEffects)
            AUDIO_KIT_CALL(m_DryGroup->addDSP(m_SpatializerDSP, NULL));
        else
            AUDIO_KIT_CALL(m_WetGroup->addDSP(m_SpatializerDSP, NULL));
    }
}

bool AudioSource::AreAllChannelsVirtual()
{
    bool all = true;
    auto check = [&](SoundChannelInstance* instance) {
        if (instance == nullptr || instance->GetFMODChannel() == nullptr)
            return;
        bool isVirtual = true;
        if (instance->isVirtual(&isVirtual) != 0 || !isVirtual)
            all = false;
    };
    check(m_Channel.GetInstance());
    for (SoundListNode<OneShot>* n = m_OneShots.First(); n != m_OneShots.End(); n = n->next)
        check(n->owner->channel.GetInstance());
    return all;
}

void AudioSource::UpdateEffectActivity(bool force)
{
    AudioManager* audio = LiveAudio();
    if (audio == nullptr || GetGameObjectPtr() == nullptr)
        return;
    bool active = true;
    if (audio->GetVirtualizeEffects())
        active = !AreAllChannelsVirtual();
    else if (!force)
        return;
    if (m_SpatializerDSP != nullptr)
        AUDIO_KIT_CALL(m_SpatializerDSP->setActive(active));
    GameObject& go = GetGameObject();
    for (int32_t i = 0; i < go.GetComponentCount(); ++i)
        if (AudioFilter* filter = dynamic_cast<AudioFilter*>(&go.GetComponentAtIndex(i)))
            // Only units that exist: a channel ending while the kit closes must not make a new
            // unit on the closing system (the chain makes the units it needs).
            if (audiokit::DSP* dsp = filter->GetDSP())
                AUDIO_KIT_CALL(dsp->setActive(active && !m_BypassEffects));
}

void AudioSource::ApplyChannelProperties()
{
    if (LiveAudio() == nullptr)
        return;
    ReparentGroups();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    m_Pan2D = std::clamp(m_Pan2D, -1.0f, 1.0f);
    UpdateAllChannels3D();
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetSpatialize(m_Spatialize);
}

// ---- 3D ------------------------------------------------------------------------------------------

float AudioSource::ListenerDistance(const Vector3f& position) const
{
    AudioManager* audio = GetAudioManagerPtr();
    AudioListener* listener = audio != nullptr ? static_cast<AudioListener*>(audio->GetListener()) : nullptr;
    return listener != nullptr ? Magnitude(position - listener->GetPosition()) : 0.0f;
}

Vector3f AudioSource::CurrentVelocity(const Vector3f& position)
{
    // One velocity per update pass: every channel of the source sees the same movement.
    if (m_HasPassVelocity)
        return m_PassVelocity;
    Vector3f v = (position - m_LastPosition) * AudioListener::CurrentInverseDeltaTime();
    if (Component* body = GetGameObject().FindComponentOfTypes(kRigidbodyClassID))
        if (IPhysics* physics = GetPhysicsModuleInterface())
            v = physics->GetRigidbodyVelocity(*reinterpret_cast<Rigidbody*>(body));
    m_PassVelocity = v;
    m_HasPassVelocity = true;
    return v;
}

void AudioSource::UpdateAllChannels3D()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    m_HasPassVelocity = false;
    for (SoundListNode<OneShot>* n = m_OneShots.First(); n != m_OneShots.End();)
    {
        OneShot* shot = n->owner;
        n = n->next;
        UpdateChannel3D(shot->channel);
    }
    UpdateChannel3D(m_Channel);
    m_HasPassVelocity = false;
}

void AudioSource::UpdateChannel3D(SoundChannel& channel)
{
    SoundChannelInstance* instance = channel.GetInstance();
    if (instance == nullptr)
        return;
    bool playing = false;
    if (instance->isPlaying(&playing) == audiokit::kErrInvalidHandle)
        return;
    const Vector3f p = WorldPosition(GetGameObject());
    const Vector3f v = CurrentVelocity(p);
    const audiokit::Vector position{p.x, p.y, p.z}, velocity{v.x, v.y, v.z};
    AUDIO_KIT_CALL(instance->set3DAttributes(&position, &velocity));
    const float d = ListenerDistance(p);
    m_PassDistance = d;
    m_HasPassDistance = true;
    SetDistanceLowpass(d);
    SetPanAndSpread(*instance, d);
    SetReverbMix(*instance, d);

    AudioManager* audio = GetAudioManagerPtr();
    AudioListener* listener = audio != nullptr ? static_cast<AudioListener*>(audio->GetListener()) : nullptr;
    float factor = 1.0f;
    const float blend = m_PassBlend;
    if (listener != nullptr && blend > 0.0f && m_DopplerLevel > 0.0f)
    {
        const Vector3f r = p - listener->GetPosition();
        const Vector3f u = v - listener->GetVelocity();
        const float length = Magnitude(r);
        const float w = length > 0.0f ? Dot(u, r) / length : 0.0f;
        factor = DopplerFactor(blend, audio->GetDopplerFactor(), m_DopplerLevel, w);
    }
    instance->SetDopplerPitch(factor);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
    {
        Transform* t = static_cast<Transform*>(GetGameObject().GetTransformComponent());
        const Matrix4x4f source = t != nullptr ? t->GetLocalToWorldMatrix() : Matrix4x4f().SetIdentity();
        const Matrix4x4f& ears = listener != nullptr ? listener->GetWorldToLocalMatrix() : source;
        std::copy(source.GetPtr(), source.GetPtr() + 16, m_SpatializerData->sourcematrix);
        std::copy(ears.GetPtr(), ears.GetPtr() + 16, m_SpatializerData->listenermatrix);
    }
    m_LastPosition = p;
    SetVolume(m_Volume);
}

float AudioSource::DopplerFactor(float blend, float dopplerScale, float dopplerLevel, float radialSpeed)
{
    const float x = (kSpeedOfSound - dopplerScale * dopplerLevel * radialSpeed) / kSpeedOfSound;
    return (1.0f - blend) + blend * std::max(x, 0.000001f);
}

void AudioSource::SetDistanceLowpass(float distance)
{
    AudioLowPassFilter* lowPass = GetGameObject().QueryComponent<AudioLowPassFilter>();
    if (lowPass == nullptr)
        return;
    if (lowPass->NeedsCurveConversion())
        lowPass->ConvertCurveToDistanceFraction(m_MaxDistance);
    lowPass->SetCutoffParameter(
        AudioLowPassFilter::CutoffFromCurveValue(ReadCurve(lowPass->GetCustomLowpassLevelCurve(), distance)));
}

void AudioSource::SetPanAndSpread(SoundChannelInstance& channel, float distance)
{
    const float b = Clamp01(ReadCurve(m_Curves[kPanLevelCurve], distance));
    m_PassBlend = b;
    const float spread = Clamp01(ReadCurve(m_Curves[kSpreadCurve], distance));
    const float stereoPan = std::clamp(m_Pan2D, -1.0f, 1.0f);
    if (m_SpatializerDSP != nullptr)
    {
        AUDIO_KIT_CALL(channel.set3DPanLevel(0.0f));
        AUDIO_KIT_CALL(channel.set3DSpread(spread * 360.0f));
        AUDIO_KIT_CALL(channel.setPan(0.0f));
    }
    else
    {
        const float spatialBlendLevel = b;
        AUDIO_KIT_CALL(channel.set3DPanLevel(spatialBlendLevel));
        AUDIO_KIT_CALL(channel.set3DSpread(spread * 360.0f));
        AUDIO_KIT_CALL(channel.setPan(stereoPan));
    }
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->spatialblend = b;
        m_SpatializerData->spread = spread * 360.0f;
        m_SpatializerData->stereopan = stereoPan;
    }
}

int AudioSource::ReverbRoomFromMix(float m)
{
    if (!(m > 0.0f))
        return -10000;
    if (m <= 1.0f)
        return static_cast<int>(2000.0f * std::log10(m));
    if (m <= 1.1f)
        return static_cast<int>((m - 1.0f) * 10000.0f);
    return 1000;
}

void AudioSource::SetReverbMix(SoundChannelInstance& channel, float distance)
{
    audiokit::ReverbChannelProperties props{};
    AUDIO_KIT_CALL(channel.getReverbProperties(&props));
    props.Room = -10000;
    if (m_SpatializerData == nullptr && !m_BypassReverbZones)
        props.Room = ReverbRoomFromMix(ReadCurve(m_Curves[kReverbZoneMixCurve], distance));
    AUDIO_KIT_CALL(channel.setReverbProperties(&props));
}

float AudioSource::CalculateGain()
{
    // The 3D pass of this update measured it; the kit asks during the same update, before
    // anything moves again.
    const float d = m_HasPassDistance ? m_PassDistance : ListenerDistance(WorldPosition(GetGameObject()));
    float g = CalculateRolloffGain(*this, d);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr &&
        m_SpatializerData->distanceattenuationcallback != nullptr)
    {
        void* state = nullptr;
        if (m_SpatializerDSP->getUserData(&state) == audiokit::kOK && state != nullptr)
        {
            using Callback = int32_t (*)(void* state, float distance, float gainIn, float* gainOut);
            float out = g;
            if (reinterpret_cast<Callback>(m_SpatializerData->distanceattenuationcallback)(state, d, g, &out) == 0)
                g = out;
        }
    }
    return g;
}
