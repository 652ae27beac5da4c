#pragma once
// Sound groups and playlists: the game plays its sounds by name and never holds an AudioSource.
//
//     SoundGroupHub::Play("Click"_s, 1.0f);                          // 2D, on a pooled source
//     SoundGroupHub::PlayAt("Explosion"_s, 0.8f, hit->get_position()); // 3D where it happened
//     SoundGroupHub::FadeOut("ShipEngine"_s, 1.5f);                  // silent in 1.5 s, then freed
//     SoundGroupHub::Stop("AirStrike"_s);
//     MusicPlayer::SwitchPlaylist("Battle"_s);                       // cross-fades, from its first clip
//     MusicPlayer::SetMasterVolume(0.5f);                            // the music only
//
// SoundGroupHub is a persistent behaviour (it keeps itself across scene loads; a second hub
// destroys itself) holding the groups, each a set of variations (clip, volume, pitch range),
// 2D or 3D, with a voice limit and an output mixer group. A play picks a variation with the
// hub's own seeded generator (never the engine's Random, so sounds leave seeded games as they
// are: the same seed gives the same variations), takes a free voice of the hub's pool (copies of
// the 2D or 3D voice template, children of the hub) and starts it; a group at its limit stops its
// oldest voice for the new one. A fade lowers a group's voices to silence over its time and then
// stops them; a voice that ended goes back to the pool. An unknown group logs one warning per
// name and plays nothing; without a hub every call does nothing (a scene run on its own).
//
// MusicPlayer plays playlists by name on two voices of its own: a switch cross-fades the playing
// clip into the new playlist's first clip at constant power; a playlist's clips follow each
// other, and a playlist of one clip loops it. An empty playlist is accepted: the music fades out
// and the player waits. The master volume scales the music and nothing else.
//
// PlayGroupOnEnable plays a group at its object whenever the object is enabled (pooled effects
// come back enabled); SoundGroupCue calls the hub at a time after its scene loaded (scripted
// scenes and audio tests). Main thread only.
#include <cstdint>

#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/AudioMixer.h"
#include "ScriptAPI/AudioSource.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace SoundGroups
{
using scriptrt::Ref;

// One way a group sounds: a clip at a volume, its pitch drawn from [pitchMin, pitchMax].
class SoundVariation : public System::Object
{
    SCRIPT_CLASS(SoundVariation, System::Object);

public:
    Ref<QuellinEngine::AudioClip> clip;
    float volume;
    float pitchMin;
    float pitchMax;

    void ctor();
};

class SoundGroup : public System::Object
{
    SCRIPT_CLASS(SoundGroup, System::Object);

public:
    Ref<System::String> name;
    Ref<scriptrt::Array<Ref<SoundVariation>>> variations;
    bool spatial;       // 3D: heard from where it plays
    bool loop;          // plays until stopped or faded
    int32_t voiceLimit; // at most this many at once (0: no limit)
    Ref<QuellinEngine::Audio::AudioMixerGroup> output;

    void ctor();
};

// A playing (or free) voice of the hub's pool.
class SoundVoice : public System::Object
{
    SCRIPT_CLASS(SoundVoice, System::Object);

public:
    Ref<QuellinEngine::AudioSource> source;
    Ref<SoundGroup> group; // null while free
    int64_t serial;        // the order of the plays, for the voice limit
    float volume;          // the play's own volume (the variation's times the caller's)
    float fadeSeconds;     // above 0 while fading
    float fadeElapsed;
    bool spatial; // a copy of the 3D template
};

class SoundGroupHub : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SoundGroupHub, QuellinEngine::CodeBehaviour);

public:
    struct Statics
    {
        Ref<SoundGroupHub> instance;
        // Every call the hub takes is written as "[sound] <seconds> play|fade|stop <group>" (the
        // engine's time since start-up) when set, and each playlist switch as "... playlist <name>".
        bool logCalls;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    Ref<scriptrt::Array<Ref<SoundGroup>>> groups;
    // The pool's templates: objects carrying an AudioSource set up for 2D and for 3D plays.
    Ref<QuellinEngine::GameObject> voice2D;
    Ref<QuellinEngine::GameObject> voice3D;
    int32_t seed;

    // The hub in play, or null.
    static Ref<SoundGroupHub> Instance() { return S().instance; }

    static void Play(Ref<System::String> group, float volume);
    static void PlayAt(Ref<System::String> group, float volume, QuellinEngine::Vector3 position);
    static void Stop(Ref<System::String> group);
    static void FadeOut(Ref<System::String> group, float seconds);
    // Voices of the group sounding now (fading ones included).
    static int32_t PlayingCount(Ref<System::String> group);
    // Whether the hub knows the group.
    static bool HasGroup(Ref<System::String> group);

    void ctor();
    void Awake();
    void Update();
    void OnDestroy();

    // The instance side of the calls above.
    Ref<SoundVoice> StartVoice(Ref<System::String> group, float volume, bool placed, QuellinEngine::Vector3 position);
    void StopGroup(Ref<System::String> group, float fadeSeconds);
    Ref<SoundGroup> Find(Ref<System::String> group);
    // The next draw of the hub's generator, in [0, 1).
    double Draw();

    // The "[sound] " line of a call when the calls are logged.
    static void LogCall(const char* action, const Ref<System::String>& group);

private:
    Ref<SoundVoice> TakeVoice(const Ref<SoundGroup>& group);
    void Release(const Ref<SoundVoice>& voice);

    Ref<System::Collections::Generic::List<Ref<SoundVoice>>> voices;
    Ref<System::Collections::Generic::List<Ref<System::String>>> warned;
    uint32_t m_State;
    int64_t m_Serial;
    bool m_Primary;
};

class Playlist : public System::Object
{
    SCRIPT_CLASS(Playlist, System::Object);

public:
    Ref<System::String> name;
    Ref<scriptrt::Array<Ref<QuellinEngine::AudioClip>>> clips;
};

class MusicPlayer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MusicPlayer, QuellinEngine::CodeBehaviour);

public:
    struct Statics
    {
        Ref<MusicPlayer> instance;
        int32_t count; // players alive
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    Ref<scriptrt::Array<Ref<Playlist>>> playlists;
    Ref<System::String> startPlaylist; // played from the start; empty: silence until a switch
    float crossFadeSeconds;
    float masterVolume;
    Ref<QuellinEngine::Audio::AudioMixerGroup> output;

    // The players in the scenes now (the game asks whether there is one before switching).
    static int32_t PlayerCount() { return S().count; }
    static Ref<MusicPlayer> Instance() { return S().instance; }
    // Cross-fades to the playlist's first clip; an unknown name logs a warning and changes nothing.
    static void SwitchPlaylist(Ref<System::String> playlist);
    static void SetMasterVolume(float volume);
    static float GetMasterVolume();
    // The playlist playing now, or null.
    static Ref<System::String> CurrentPlaylist();

    void ctor();
    void Awake();
    void Start();
    void Update();
    void OnDestroy();

    void Switch(Ref<System::String> playlist);
    // The gains of the outgoing and incoming voices `elapsed` seconds into a cross-fade of
    // `seconds`: cos and sin of a quarter turn, so their powers add to one.
    static void CrossFadeGains(float elapsed, float seconds, float& outgoing, float& incoming);

private:
    void StartClip(int32_t voice, Ref<QuellinEngine::AudioClip> clip, bool loopIt);
    void ApplyVolumes();

    Ref<Playlist> current;
    int32_t clipIndex;
    Ref<scriptrt::Array<Ref<QuellinEngine::AudioSource>>> voices; // two: the playing and the incoming
    int32_t active;                                               // the voice of the current clip
    float fadeElapsed;                                            // below 0: no cross-fade running
    bool m_Primary;
};

class PlayGroupOnEnable : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PlayGroupOnEnable, QuellinEngine::CodeBehaviour);

public:
    Ref<System::String> group;
    float volume;

    void ctor();
    void OnEnable();
};

// At `at` seconds after its scene loaded, one call: "play", "playAt" (at its object),
// "stop", "fade" (over `seconds`), "playlist" (`group` names it) or "musicVolume" (`volume`).
class SoundGroupCue : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SoundGroupCue, QuellinEngine::CodeBehaviour);

public:
    float at;
    Ref<System::String> action;
    Ref<System::String> group;
    float volume;
    float seconds;

    void ctor();
    void Update();

private:
    bool m_Done;
};
} // namespace SoundGroups
