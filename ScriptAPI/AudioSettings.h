#pragma once
// QuellinEngine.AudioSettings: the audio clock and the audio-configuration event. The native audio
// manager raises OnAudioConfigurationChanged (through InvokeOnAudioConfigurationChanged) at the end
// of its frame update when the output device changed or the audio system was reset.
//
//     double now = AudioSettings::get_dspTime();          // seconds of mix, paused time excluded
//     AudioSettings::S().OnAudioConfigurationChanged = handler;   // void(bool deviceWasChanged)
#include "scriptrt/Delegate.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// AudioSettings.AudioConfigurationChangedCallback: whether the output device changed.
SCRIPT_DELEGATE(AudioConfigurationChangedCallback, "QuellinEngine", void(bool));

class AudioSettings : public System::Object
{
    SCRIPT_CLASS(AudioSettings, System::Object);

public:
    using AudioConfigurationChangedCallback = QuellinEngine::AudioConfigurationChangedCallback;

    struct Statics
    {
        // Null when nobody listens.
        Ref<AudioConfigurationChangedCallback> OnAudioConfigurationChanged;
    };
    static Statics& S();

    static double get_dspTime();
    // Called by the native audio manager on the main thread.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
};
} // namespace QuellinEngine
