#include "ScriptAPI/AudioSettings.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
AudioSettings::Statics& AudioSettings::S()
{
    static Statics statics;
    return statics;
}

double AudioSettings::get_dspTime()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSettings::get_dspTime()", double())();
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    Ref<AudioConfigurationChangedCallback> handler = S().OnAudioConfigurationChanged;
    if (handler.object() != nullptr)
        handler->Invoke(deviceWasChanged);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::AudioSettings, "QuellinEngine", SCRIPT_STATIC_FIELD(OnAudioConfigurationChanged),
               SCRIPT_PROPERTY(dspTime), SCRIPT_METHOD(InvokeOnAudioConfigurationChanged));
