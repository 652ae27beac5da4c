#pragma once
// QuellinEngine.AudioSource: a clip played from a game object (Runtime/Audio/AudioSource.h does
// the work; the setters clamp and refuse as the native source does).
//
//     Ref<AudioSource> source = GetComponent<AudioSource>();
//     source->Play();                                        // now
//     source->PlayScheduled(AudioSettings::get_dspTime() + 1.0);
//     source->PlayOneShot(blip);                             // on top, at full volume
//     source->Stop();
#include <cstdint>

#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/AudioMixer.h"
#include "ScriptAPI/Behaviour.h"

namespace QuellinEngine
{
class AudioSource : public Behaviour
{
    SCRIPT_CLASS(AudioSource, Behaviour);

public:
    float get_volume();
    void set_volume(float value);
    float get_pitch();
    void set_pitch(float value);
    float get_time();
    void set_time(float value);
    int32_t get_timeSamples();
    void set_timeSamples(int32_t value);
    Ref<AudioClip> get_clip();
    void set_clip(Ref<AudioClip> value);
    // The mixer group the source plays into; null: straight to the listener.
    void set_outputAudioMixerGroup(Ref<Audio::AudioMixerGroup> value);
    // Delay in samples at 44100 Hz (deprecated when not 0).
    void Play(uint64_t delay);
    void Play();
    void PlayScheduled(double time);
    void Stop();
    void Pause();
    static void INTERNAL_CALL_Pause(Ref<AudioSource> self);
    bool get_isPlaying();
    void PlayOneShot(Ref<AudioClip> clip, float volumeScale);
    void PlayOneShot(Ref<AudioClip> clip);
    bool get_loop();
    void set_loop(bool value);
    bool get_playOnAwake();
    void set_playOnAwake(bool value);
    float get_spatialBlend();
    void set_spatialBlend(float value);
    void set_priority(int32_t value);
    void set_mute(bool value);
    float get_minDistance();
    float get_maxDistance();
    int32_t get_rolloffMode();
};
} // namespace QuellinEngine
