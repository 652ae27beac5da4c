// Internal calls of QuellinEngine.AudioSettings, QuellinEngine.AudioClip and
// QuellinEngine.AudioLowPassFilter, and the audio module's way into script code: the
// configuration-changed event raised through AudioSettings.InvokeOnAudioConfigurationChanged, and
// what script filters need (the pinned sample arrays, the mixer thread's attachment, the
// "OnAudioFilterRead" call). Without the audio manager (no global managers loaded, audio
// disabled) the clock reads 0 and clips answer their stored facts.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Bindings/AudioBindings.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingManager.h"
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
    RegisterInternalCall("QuellinEngine.AudioLowPassFilter::set_cutoffFrequency",
                         &AudioLowPassFilter_set_cutoffFrequency);
}
