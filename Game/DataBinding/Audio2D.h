#pragma once
// Interface sounds: non-positional sounds on a pool of audio sources under one listener, each at a
// volume scaled by one of four channels (0 and 1 start at 0.5, 2 the interface and 3 the rest at
// 1.0).
//
//     Audio2D::PlayUiSound(click, 0.8f);                  // channel 2: 0.8 at the default volume
//     Ref<AudioSource> s = Audio2D::Play(clip, 0, 1, 1);  // channel 0; a free pooled source or a new one
//     EventAggregator::Publish(request);                  // a PlaySoundRequest: the listener plays it
//
// The pool grows while every source plays; a pooled source that was destroyed (with a scene load,
// or with its object) is dropped when a search meets it, and the search goes on, so no later sound
// is lost. Each listener's wake-up also runs RemoveDestroyedSources, so its pool holds none of the
// sources made at the scene root before it and destroyed since. Main thread only.
#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/AudioSource.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/SystemDelegates.h"

namespace QuellinEngine
{
class Transform;
}

namespace Game
{
using scriptrt::Ref;

// The message a sender publishes for the listener to play; the listener stores the source it used.
class PlaySoundRequest : public System::Object
{
    SCRIPT_CLASS(PlaySoundRequest, System::Object);

public:
    void ctor()
    {
        Volume = 1;
        Pitch = 1;
        PlayImmediately = true;
    }

    Ref<QuellinEngine::AudioClip> Clip;
    float Volume; // final: the sender applied the channel
    float Pitch;
    bool Loop;
    bool PlayImmediately;
    Ref<QuellinEngine::AudioSource> Source;
};

class Audio2D : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Audio2D, QuellinEngine::CodeBehaviour);

public:
    using Pool = System::Collections::Generic::List<Ref<QuellinEngine::AudioSource>>;

    static void PlayUiSound(Ref<QuellinEngine::AudioClip> clip, float volume) { Play(clip, 2, volume, 1); }
    static void PlayUiSound(Ref<QuellinEngine::AudioClip> clip, float volume, float pitch)
    {
        Play(clip, 2, volume, pitch);
    }
    static void PlaySound(Ref<QuellinEngine::AudioClip> clip, float volume) { Play(clip, 3, volume, 1); }
    static void PlaySound(Ref<QuellinEngine::AudioClip> clip, float volume, float pitch)
    {
        Play(clip, 3, volume, pitch);
    }
    // Plays at ChannelVolume(channel) x volume, not looping; the source, or null without one.
    static Ref<QuellinEngine::AudioSource> Play(Ref<QuellinEngine::AudioClip> clip, int32_t channel, float volume,
                                                float pitch);

    // The first pooled source that is not playing, else a new one under Parent (the scene root
    // without a listener); null when the walk meets a destroyed source first.
    static Ref<QuellinEngine::AudioSource> GetFreeSource();
    static void RemoveDestroyedSources();
    static Ref<Pool> get_Pool();
    static Ref<QuellinEngine::Transform> get_Parent() { return S().parent; }

    void Awake();
    void OnDestroy();
    // [Handler] Plays the request on a free source at its own volume.
    void OnPlaySoundRequest(Ref<PlaySoundRequest> request);

    struct Statics
    {
        Ref<Pool> pool;
        Ref<QuellinEngine::Transform> parent;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
};

// A sound set up on an object that plays itself (after Delay whole seconds) when enabled, through
// a play request to the listener.
class Audio2DSource : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Audio2DSource, QuellinEngine::CodeBehaviour);

public:
    void ctor();

    Ref<QuellinEngine::AudioClip> Clip;
    float Volume;
    float Pitch;
    bool Loop;
    int32_t Delay; // whole seconds
    int32_t Channel;
    bool PlayOnEnable;

    bool get_IsPlaying() { return isPlaying; }
    void set_IsPlaying(bool value) { isPlaying = value; }
    Ref<QuellinEngine::AudioSource> get_Source() { return source; }
    void set_Source(Ref<QuellinEngine::AudioSource> value) { source = value; }
    Ref<PlaySoundRequest> get_Request() { return request; }

    void OnEnable();
    void Play() { StartCoroutine(PlayRoutine(float(Delay))); }
    void Play(float delay) { StartCoroutine(PlayRoutine(delay)); }
    Ref<System::Collections::IEnumerator> PlayRoutine(float delay);

private:
    bool isPlaying;
    Ref<QuellinEngine::AudioSource> source;
    Ref<PlaySoundRequest> request;
};

// Keeps its object's audio source at BaseVolume x the channel's volume; holds the four channel
// volumes.
class AudioRegulator : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AudioRegulator, QuellinEngine::CodeBehaviour);

public:
    int32_t Channel;

    // Channels 0, 1 and 2 their own; any other number channel 3.
    static float ChannelVolume(int32_t channel);
    static void SetChannelVolume(int32_t channel, float volume);
    static void add_VolumesChanged(Ref<System::Action> handler);
    static void remove_VolumesChanged(Ref<System::Action> handler);
    static void RaiseVolumesChanged();

    float get_BaseVolume() { return baseVolume; }
    void set_BaseVolume(float value) { baseVolume = value; } // applied by the next Apply
    void Apply();

    bool get_isPlaying();
    bool get_loop();
    void set_loop(bool value);
    Ref<QuellinEngine::AudioClip> get_clip();
    void set_clip(Ref<QuellinEngine::AudioClip> value);
    void Play();

    void Awake();
    void OnDestroy();

    struct Statics
    {
        float volumes[4] = {0.5f, 0.5f, 1.0f, 1.0f};
        Ref<System::Action> volumesChanged;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

private:
    float baseVolume;
    Ref<QuellinEngine::AudioSource> source;
    Ref<System::Action> applyHandler;
};

// Sets channel volumes 0-2 when it wakes (channel 3 keeps its volume; regulators keep theirs until
// they apply again).
class AudioRegulatorConfig : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AudioRegulatorConfig, QuellinEngine::CodeBehaviour);

public:
    void ctor()
    {
        channel0 = 0.5f;
        channel1 = 0.5f;
        channel2 = 1.0f;
    }
    float channel0;
    float channel1;
    float channel2;

    void Awake();
};
} // namespace Game
