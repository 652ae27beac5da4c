#include "ScriptAPI/AudioMixer.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace Audio
{
void AudioMixer::TransitionToSnapshots(Ref<scriptrt::Array<Ref<AudioMixerSnapshot>>> snapshots,
                                       Ref<scriptrt::Array<float>> weights, float timeToReach)
{
    SCRIPT_ICALL("QuellinEngine.Audio.AudioMixer::TransitionToSnapshots(QuellinEngine.Audio.AudioMixerSnapshot[],"
                 "System.Single[],System.Single)",
                 void(AudioMixer*, scriptrt::Array<Ref<AudioMixerSnapshot>>*, scriptrt::Array<float>*, float))
    (this, snapshots.get(), weights.get(), timeToReach);
}

Ref<AudioMixer> AudioMixerSnapshot::get_audioMixer()
{
    return Ref<AudioMixer>(SCRIPT_ICALL("QuellinEngine.Audio.AudioMixerSnapshot::get_audioMixer()",
                                        AudioMixer * (AudioMixerSnapshot*))(this));
}

void AudioMixerSnapshot::TransitionTo(float timeToReach)
{
    Ref<AudioMixer> mixer = get_audioMixer();
    if (mixer == nullptr)
        return;
    auto snapshots = scriptrt::Array<Ref<AudioMixerSnapshot>>::New(1);
    (*snapshots)[0] = Ref<AudioMixerSnapshot>(this);
    auto weights = scriptrt::Array<float>::New(1);
    (*weights)[0] = 1.0f;
    mixer->TransitionToSnapshots(snapshots, weights, timeToReach);
}
} // namespace Audio
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Audio::AudioMixer, "QuellinEngine.Audio", SCRIPT_METHOD(TransitionToSnapshots));
SCRIPT_REFLECT(QuellinEngine::Audio::AudioMixerSnapshot, "QuellinEngine.Audio", SCRIPT_PROPERTY(audioMixer),
               SCRIPT_METHOD(TransitionTo));
SCRIPT_REFLECT(QuellinEngine::Audio::AudioMixerGroup, "QuellinEngine.Audio");
