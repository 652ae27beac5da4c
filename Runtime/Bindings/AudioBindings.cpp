// Internal calls of QuellinEngine.AudioSettings and QuellinEngine.AudioClip, and the audio module's
// way into script code: the configuration-changed event raised through
// AudioSettings.InvokeOnAudioConfigurationChanged. Without the audio manager (no global managers
// loaded, audio disabled) the clock reads 0 and clips answer their stored facts.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Bindings/AudioBindings.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingCall.h"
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

const AudioScriptingHooks kAudioScriptingHooks = {&InvokeOnAudioConfigurationChanged};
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
}
