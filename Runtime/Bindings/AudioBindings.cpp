// Internal calls of QuellinEngine.AudioSettings, QuellinEngine.AudioClip, QuellinEngine.AudioSource,
// QuellinEngine.AudioLowPassFilter and the mixer classes of QuellinEngine.Audio, and the audio module's way into script
// code: the configuration-changed event raised through AudioSettings.InvokeOnAudioConfigurationChanged, and what script
// filters need (the pinned sample arrays, the mixer thread's attachment, the "OnAudioFilterRead" call). Without the
// audio manager (no global managers loaded, audio disabled) the clock reads 0 and clips answer their stored facts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/AudioBindings.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
double AudioSettings_get_dspTime()
{
    const AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr ? audio->GetDSPTime() : 0.0;
}

void InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method = GetCommonScriptingClasses().audioSettings_InvokeOnAudioConfigurationChanged;
    if (method == nullptr)
        return;
    ScriptingCall call(method);
    call.Arguments().AddBool(deviceWasChanged);
    ScriptingExceptionPtr exception = nullptr; // logged by the call
    call.Invoke(&exception, false);
}

float AudioClip_get_length(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<AudioClip>(self).GetLength();
}

int32_t AudioClip_get_samples(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(GetNativeOrRaise<AudioClip>(self).GetSamples());
}

int32_t AudioClip_get_frequency(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(GetNativeOrRaise<AudioClip>(self).GetFrequency());
}

int32_t AudioClip_get_loadType(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<AudioClip>(self).GetLoadType();
}

bool AudioClip_UnloadAudioData(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<AudioClip>(self).UnloadAudioData();
}

bool AudioClip_get_preloadAudioData(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<AudioClip>(self).GetPreloadAudioData();
}

void AudioLowPassFilter_set_cutoffFrequency(ScriptingObjectPtr self, float hz)
{
    GetNativeOrRaise<AudioLowPassFilter>(self).SetCutoffFrequency(hz);
}

AudioSource& Source(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<AudioSource>(self);
}

float AudioSource_get_volume(ScriptingObjectPtr self)
{
    return Source(self).GetVolume();
}
void AudioSource_set_volume(ScriptingObjectPtr self, float value)
{
    Source(self).SetVolume(value);
}
float AudioSource_get_pitch(ScriptingObjectPtr self)
{
    return Source(self).GetPitch();
}
void AudioSource_set_pitch(ScriptingObjectPtr self, float value)
{
    AudioSource& source = Source(self);
    if (std::isinf(value))
    {
        LogWarningMessage("Attempt to set pitch to infinite value from script ignored!");
        return;
    }
    if (std::isnan(value))
    {
        LogWarningMessage("Attempt to set pitch to NaN value from script ignored!");
        return;
    }
    source.SetPitch(value);
}
float AudioSource_get_time(ScriptingObjectPtr self)
{
    return Source(self).GetTime();
}
void AudioSource_set_time(ScriptingObjectPtr self, float value)
{
    Source(self).SetTime(value);
}
int32_t AudioSource_get_timeSamples(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(Source(self).GetTimeSamples());
}
void AudioSource_set_timeSamples(ScriptingObjectPtr self, int32_t value)
{
    Source(self).SetTimeSamples(static_cast<uint32_t>(value));
}
ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    AudioClip* clip = Source(self).GetClip();
    return clip != nullptr ? GetOrCreateScriptingWrapper(clip) : nullptr;
}
void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    AudioSource& source = Source(self);
    source.SetClip(dynamic_cast<AudioClip*>(ScriptingObjectGetCachedPtr(clip)));
}
void AudioSource_set_outputAudioMixerGroup(ScriptingObjectPtr self, ScriptingObjectPtr group)
{
    AudioSource& source = Source(self);
    Object* native = ScriptingObjectGetCachedPtr(group);
    source.SetOutputGroupID(native != nullptr ? native->GetInstanceID() : 0);
}
void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    AudioSource& source = Source(self);
    if (delay != 0)
        LogWarningMessage("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    // A relative start: the delay in samples at 44100 Hz, counted from the next audio update.
    source.Play(-(static_cast<double>(delay) / 44100.0));
}
void AudioSource_PlayScheduled(ScriptingObjectPtr self, double time)
{
    AudioSource& source = Source(self);
    // A time that is no number schedules nothing (it would name no sample of the clock).
    if (!std::isfinite(time))
        return;
    source.Play(std::max(time, 0.0));
}
void AudioSource_Stop(ScriptingObjectPtr self)
{
    Source(self).Stop(true);
}
void AudioSource_INTERNAL_CALL_Pause(ScriptingObjectPtr self)
{
    Source(self).Pause();
}
bool AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    return Source(self).IsPlaying();
}
void AudioSource_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    AudioSource& source = Source(self);
    if (AudioClip* native = dynamic_cast<AudioClip*>(ScriptingObjectGetCachedPtr(clip)))
        source.PlayOneShot(*native, volumeScale);
}
bool AudioSource_get_loop(ScriptingObjectPtr self)
{
    return Source(self).GetLoop();
}
void AudioSource_set_loop(ScriptingObjectPtr self, bool value)
{
    Source(self).SetLoop(value);
}
bool AudioSource_get_playOnAwake(ScriptingObjectPtr self)
{
    return Source(self).GetPlayOnAwake();
}
void AudioSource_set_playOnAwake(ScriptingObjectPtr self, bool value)
{
    Source(self).SetPlayOnAwake(value);
}
float AudioSource_get_spatialBlend(ScriptingObjectPtr self)
{
    return Source(self).GetSpatialBlend();
}
void AudioSource_set_spatialBlend(ScriptingObjectPtr self, float value)
{
    Source(self).SetSpatialBlend(value);
}
void AudioSource_set_priority(ScriptingObjectPtr self, int32_t value)
{
    Source(self).SetPriority(value);
}
void AudioSource_set_mute(ScriptingObjectPtr self, bool value)
{
    Source(self).SetMute(value);
}
float AudioSource_get_minDistance(ScriptingObjectPtr self)
{
    return Source(self).GetMinDistance();
}
float AudioSource_get_maxDistance(ScriptingObjectPtr self)
{
    return Source(self).GetMaxDistance();
}
int32_t AudioSource_get_rolloffMode(ScriptingObjectPtr self)
{
    return Source(self).GetRolloffMode();
}

uint32_t NewFloatArray(uint32_t length, float** data)
{
    ScriptingManager* manager = GetScriptingManager();
    if (!IsScriptingRuntimeInitialized() || manager == nullptr || manager->GetCoreClasses().single == nullptr)
        return 0;
    ScriptingArrayPtr array = ScriptingArrayNew(manager->GetCoreClasses().single, sizeof(float), length);
    if (array == nullptr)
        return 0;
    const ScriptingGCHandle pin = ScriptingGCHandleNew(array);
    *data = static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float)));
    return pin;
}

void FreeFloatArray(uint32_t pin)
{
    if (IsScriptingRuntimeInitialized())
        ScriptingGCHandleFree(pin);
}

void* CurrentScriptDomain()
{
    return IsScriptingRuntimeInitialized() ? ScriptingDomainGet() : nullptr;
}

bool AttachAudioThread(void* domain)
{
    return ScriptingAttachThread(static_cast<ScriptingDomainPtr>(domain)) != nullptr;
}

void DetachAudioThread()
{
    ScriptingDetachCurrentThread();
}

bool HasFilterRead(Behaviour* owner)
{
    CodeBehaviour* behaviour = dynamic_cast<CodeBehaviour*>(owner);
    return behaviour != nullptr && !behaviour->GetMethod(kSlotOnAudioFilterRead).IsEmpty();
}

void EnsureFilter(Behaviour* owner)
{
    if (CodeBehaviour* behaviour = dynamic_cast<CodeBehaviour*>(owner))
        behaviour->GetOrCreateAudioFilterDSP();
}

// On the mixer thread: the behaviour's enabled flag and script object are only changed by the
// main thread between frames, and a disabled behaviour's unit is bypassed first.
bool CallFilterRead(Behaviour* owner, uint32_t arrayPin, int32_t channels)
{
    CodeBehaviour* behaviour = static_cast<CodeBehaviour*>(owner);
    ScriptingObjectPtr instance = behaviour->GetInstance();
    ScriptingMethodPtr method = behaviour->GetMethod(kSlotOnAudioFilterRead).method;
    if (instance == nullptr || method == nullptr)
        return false;
    ScriptingCall call(instance, method);
    call.instanceID = behaviour->GetInstanceID();
    call.Arguments().AddObject(ScriptingGCHandleGetTarget(arrayPin));
    call.Arguments().AddInt(channels);
    ScriptingExceptionPtr exception = nullptr; // logged by the call
    call.Invoke(&exception, false);
    return exception == nullptr;
}

AudioScriptingHooks MakeHooks()
{
    AudioScriptingHooks hooks;
    hooks.invokeConfigurationChanged = &InvokeOnAudioConfigurationChanged;
    hooks.newFloatArray = &NewFloatArray;
    hooks.freeFloatArray = &FreeFloatArray;
    hooks.currentDomain = &CurrentScriptDomain;
    hooks.attachThread = &AttachAudioThread;
    hooks.detachThread = &DetachAudioThread;
    hooks.callFilterRead = &CallFilterRead;
    hooks.hasFilterRead = &HasFilterRead;
    hooks.ensureFilter = &EnsureFilter;
    return hooks;
}

const AudioScriptingHooks kAudioScriptingHooks = MakeHooks();

// Snapshots are checked in order (each must be had, and be one of this mixer's) before the two
// lists' lengths; nothing changes when one of these is raised.
void AudioMixer_TransitionToSnapshots(ScriptingObjectPtr self, ScriptingArrayPtr snapshots, ScriptingArrayPtr weights,
                                      float timeToReach)
{
    AudioMixer& mixer = GetNativeOrRaise<AudioMixer>(self);
    const int64_t count = ScriptingArrayLengthSafe(snapshots);
    std::vector<int32_t> ids;
    ids.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        ids.push_back(ScriptingObjectToInstanceID(ScriptingArrayLoadReference(snapshots, i)));
    for (int32_t id : ids)
    {
        AudioMixerSnapshot* snapshot = dynamic_cast<AudioMixerSnapshot*>(ResolvePPtrInstanceID(id));
        if (snapshot == nullptr)
            RaiseArgumentException("null Snapshot passed to AudioMixer.TransitionToSnapshots of AudioMixer '%s'",
                                   mixer.GetName());
        if (snapshot->m_AudioMixer.GetInstanceID() != mixer.GetInstanceID())
            RaiseArgumentException(
                "Snapshot '%s' passed to AudioMixer.TransitionToSnapshots is not a snapshot from AudioMixer '%s'",
                snapshot->GetName(), mixer.GetName());
    }
    if (count != ScriptingArrayLengthSafe(weights))
        RaiseArgumentException("Number of items in name and weight lists don't match!");
    const float* values =
        count > 0 ? static_cast<const float*>(ScriptingArrayElementPtr(weights, 0, sizeof(float))) : nullptr;
    mixer.TransitionToSnapshots(ids.data(), values, ids.size(), timeToReach);
}

ScriptingObjectPtr AudioMixerSnapshot_get_audioMixer(ScriptingObjectPtr self)
{
    AudioMixer* mixer = GetNativeOrRaise<AudioMixerSnapshot>(self).GetAudioMixer();
    return mixer != nullptr ? GetOrCreateScriptingWrapper(mixer) : nullptr;
}
} // namespace

const AudioScriptingHooks& GetAudioScriptingHooksForScripts()
{
    return kAudioScriptingHooks;
}

void RegisterAudioInternalCalls()
{
    RegisterInternalCall("QuellinEngine.AudioSettings::get_dspTime", &AudioSettings_get_dspTime);
    RegisterInternalCall("QuellinEngine.AudioClip::get_length", &AudioClip_get_length);
    RegisterInternalCall("QuellinEngine.AudioClip::get_samples", &AudioClip_get_samples);
    RegisterInternalCall("QuellinEngine.AudioClip::get_frequency", &AudioClip_get_frequency);
    RegisterInternalCall("QuellinEngine.AudioClip::get_loadType", &AudioClip_get_loadType);
    RegisterInternalCall("QuellinEngine.AudioClip::UnloadAudioData", &AudioClip_UnloadAudioData);
    RegisterInternalCall("QuellinEngine.AudioClip::get_preloadAudioData", &AudioClip_get_preloadAudioData);
    RegisterInternalCall("QuellinEngine.AudioSource::get_volume", &AudioSource_get_volume);
    RegisterInternalCall("QuellinEngine.AudioSource::set_volume", &AudioSource_set_volume);
    RegisterInternalCall("QuellinEngine.AudioSource::get_pitch", &AudioSource_get_pitch);
    RegisterInternalCall("QuellinEngine.AudioSource::set_pitch", &AudioSource_set_pitch);
    RegisterInternalCall("QuellinEngine.AudioSource::get_time", &AudioSource_get_time);
    RegisterInternalCall("QuellinEngine.AudioSource::set_time", &AudioSource_set_time);
    RegisterInternalCall("QuellinEngine.AudioSource::get_timeSamples", &AudioSource_get_timeSamples);
    RegisterInternalCall("QuellinEngine.AudioSource::set_timeSamples", &AudioSource_set_timeSamples);
    RegisterInternalCall("QuellinEngine.AudioSource::get_clip", &AudioSource_get_clip);
    RegisterInternalCall("QuellinEngine.AudioSource::set_clip", &AudioSource_set_clip);
    RegisterInternalCall("QuellinEngine.AudioSource::set_outputAudioMixerGroup",
                         &AudioSource_set_outputAudioMixerGroup);
    RegisterInternalCall("QuellinEngine.AudioSource::Play", &AudioSource_Play);
    RegisterInternalCall("QuellinEngine.AudioSource::PlayScheduled", &AudioSource_PlayScheduled);
    RegisterInternalCall("QuellinEngine.AudioSource::Stop", &AudioSource_Stop);
    RegisterInternalCall("QuellinEngine.AudioSource::INTERNAL_CALL_Pause", &AudioSource_INTERNAL_CALL_Pause);
    RegisterInternalCall("QuellinEngine.AudioSource::get_isPlaying", &AudioSource_get_isPlaying);
    RegisterInternalCall("QuellinEngine.AudioSource::PlayOneShot", &AudioSource_PlayOneShot);
    RegisterInternalCall("QuellinEngine.AudioSource::get_loop", &AudioSource_get_loop);
    RegisterInternalCall("QuellinEngine.AudioSource::set_loop", &AudioSource_set_loop);
    RegisterInternalCall("QuellinEngine.AudioSource::get_playOnAwake", &AudioSource_get_playOnAwake);
    RegisterInternalCall("QuellinEngine.AudioSource::set_playOnAwake", &AudioSource_set_playOnAwake);
    RegisterInternalCall("QuellinEngine.AudioSource::get_spatialBlend", &AudioSource_get_spatialBlend);
    RegisterInternalCall("QuellinEngine.AudioSource::set_spatialBlend", &AudioSource_set_spatialBlend);
    RegisterInternalCall("QuellinEngine.AudioSource::set_priority", &AudioSource_set_priority);
    RegisterInternalCall("QuellinEngine.AudioSource::set_mute", &AudioSource_set_mute);
    RegisterInternalCall("QuellinEngine.AudioSource::get_minDistance", &AudioSource_get_minDistance);
    RegisterInternalCall("QuellinEngine.AudioSource::get_maxDistance", &AudioSource_get_maxDistance);
    RegisterInternalCall("QuellinEngine.AudioSource::get_rolloffMode", &AudioSource_get_rolloffMode);
    RegisterInternalCall("QuellinEngine.Audio.AudioMixer::TransitionToSnapshots", &AudioMixer_TransitionToSnapshots);
    RegisterInternalCall("QuellinEngine.Audio.AudioMixerSnapshot::get_audioMixer", &AudioMixerSnapshot_get_audioMixer);
    RegisterInternalCall("QuellinEngine.AudioLowPassFilter::set_cutoffFrequency",
                         &AudioLowPassFilter_set_cutoffFrequency);
}
