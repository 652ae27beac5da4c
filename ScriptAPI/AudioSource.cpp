#include "ScriptAPI/AudioSource.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
float AudioSource::get_volume()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSource::get_volume()", float(AudioSource*))(this);
}

void AudioSource::set_volume(float value)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::set_volume(System.Single)", void(AudioSource*, float))(this, value);
}

float AudioSource::get_pitch()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSource::get_pitch()", float(AudioSource*))(this);
}

void AudioSource::set_pitch(float value)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::set_pitch(System.Single)", void(AudioSource*, float))(this, value);
}

float AudioSource::get_time()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSource::get_time()", float(AudioSource*))(this);
}

void AudioSource::set_time(float value)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::set_time(System.Single)", void(AudioSource*, float))(this, value);
}

int32_t AudioSource::get_timeSamples()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSource::get_timeSamples()", int32_t(AudioSource*))(this);
}

void AudioSource::set_timeSamples(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::set_timeSamples(System.Int32)", void(AudioSource*, int32_t))(this, value);
}

bool AudioSource::get_loop()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSource::get_loop()", bool(AudioSource*))(this);
}

void AudioSource::set_loop(bool value)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::set_loop(System.Boolean)", void(AudioSource*, bool))(this, value);
}

bool AudioSource::get_playOnAwake()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSource::get_playOnAwake()", bool(AudioSource*))(this);
}

void AudioSource::set_playOnAwake(bool value)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::set_playOnAwake(System.Boolean)", void(AudioSource*, bool))(this, value);
}

float AudioSource::get_spatialBlend()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSource::get_spatialBlend()", float(AudioSource*))(this);
}

void AudioSource::set_spatialBlend(float value)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::set_spatialBlend(System.Single)", void(AudioSource*, float))(this, value);
}

float AudioSource::get_minDistance()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSource::get_minDistance()", float(AudioSource*))(this);
}

float AudioSource::get_maxDistance()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSource::get_maxDistance()", float(AudioSource*))(this);
}

int32_t AudioSource::get_rolloffMode()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSource::get_rolloffMode()", int32_t(AudioSource*))(this);
}

bool AudioSource::get_isPlaying()
{
    return SCRIPT_ICALL("QuellinEngine.AudioSource::get_isPlaying()", bool(AudioSource*))(this);
}

void AudioSource::set_priority(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::set_priority(System.Int32)", void(AudioSource*, int32_t))(this, value);
}

void AudioSource::set_mute(bool value)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::set_mute(System.Boolean)", void(AudioSource*, bool))(this, value);
}

Ref<AudioClip> AudioSource::get_clip()
{
    return Ref<AudioClip>(SCRIPT_ICALL("QuellinEngine.AudioSource::get_clip()", AudioClip * (AudioSource*))(this));
}

void AudioSource::set_clip(Ref<AudioClip> value)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::set_clip(QuellinEngine.AudioClip)", void(AudioSource*, AudioClip*))
    (this, value.get());
}

void AudioSource::set_outputAudioMixerGroup(Ref<Audio::AudioMixerGroup> value)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::set_outputAudioMixerGroup(QuellinEngine.Audio.AudioMixerGroup)",
                 void(AudioSource*, Audio::AudioMixerGroup*))
    (this, value.get());
}

void AudioSource::Play(uint64_t delay)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::Play(System.UInt64)", void(AudioSource*, uint64_t))(this, delay);
}

void AudioSource::Play()
{
    Play(uint64_t(0));
}

void AudioSource::PlayScheduled(double time)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::PlayScheduled(System.Double)", void(AudioSource*, double))(this, time);
}

void AudioSource::Stop()
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::Stop()", void(AudioSource*))(this);
}

void AudioSource::Pause()
{
    INTERNAL_CALL_Pause(Ref<AudioSource>(this));
}

void AudioSource::INTERNAL_CALL_Pause(Ref<AudioSource> self)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::INTERNAL_CALL_Pause(QuellinEngine.AudioSource)", void(AudioSource*))
    (self.get());
}

void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale)
{
    SCRIPT_ICALL("QuellinEngine.AudioSource::PlayOneShot(QuellinEngine.AudioClip,System.Single)",
                 void(AudioSource*, AudioClip*, float))
    (this, clip.get(), volumeScale);
}

void AudioSource::PlayOneShot(Ref<AudioClip> clip)
{
    PlayOneShot(clip, 1.0f);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::AudioSource, "QuellinEngine", SCRIPT_PROPERTY(volume), SCRIPT_PROPERTY(pitch),
               SCRIPT_PROPERTY(time), SCRIPT_PROPERTY(timeSamples), SCRIPT_PROPERTY(clip),
               SCRIPT_PROPERTY(outputAudioMixerGroup), SCRIPT_METHOD_SIG(Play, void(uint64_t)),
               SCRIPT_METHOD_SIG(Play, void()), SCRIPT_METHOD(PlayScheduled), SCRIPT_METHOD(Stop), SCRIPT_METHOD(Pause),
               SCRIPT_METHOD(INTERNAL_CALL_Pause), SCRIPT_PROPERTY(isPlaying),
               SCRIPT_METHOD_SIG(PlayOneShot, void(scriptrt::Ref<QuellinEngine::AudioClip>, float)),
               SCRIPT_METHOD_SIG(PlayOneShot, void(scriptrt::Ref<QuellinEngine::AudioClip>)), SCRIPT_PROPERTY(loop),
               SCRIPT_PROPERTY(playOnAwake), SCRIPT_PROPERTY(spatialBlend), SCRIPT_PROPERTY(priority),
               SCRIPT_PROPERTY(mute), SCRIPT_PROPERTY(minDistance), SCRIPT_PROPERTY(maxDistance),
               SCRIPT_PROPERTY(rolloffMode));
