// Internal calls of QuellinEngine.AudioSettings, and the audio module's way into script code: the
// configuration-changed event raised through AudioSettings.InvokeOnAudioConfigurationChanged.
// Without the audio manager (no global managers loaded, audio disabled) the clock reads 0.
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

const AudioScriptingHooks kAudioScriptingHooks = {&InvokeOnAudioConfigurationChanged};
} // namespace

const AudioScriptingHooks& GetAudioScriptingHooksForScripts()
{
    return kAudioScriptingHooks;
}

void RegisterAudioInternalCalls()
{
    RegisterInternalCall("QuellinEngine.AudioSettings::get_dspTime", &AudioSettings_get_dspTime);
}
