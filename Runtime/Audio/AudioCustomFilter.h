#pragma once
// AudioCustomFilter: the kit DSP unit of a script behaviour with "OnAudioFilterRead". The unit's
// read callback runs on the kit's mixer thread: it hands each block (interleaved floats, length x
// channels) to the script in the managed filter array and copies the script's samples back. The
// behaviour side reaches it only through the audio module's operations 11 to 15.
//
//     void* filter = audio->CreateAudioCustomFilter(behaviour);     // null without the method
//     audiokit::DSP* unit = (audiokit::DSP*)audio->GetOrCreateCustomFilterDSP(filter);
//     audio->SetDSPBypass(unit, !behaviour->GetEnabled());
//     audio->DestroyAudioCustomFilter(filter);                      // the behaviour's clean-up
//
// A block is passed through unchanged while the behaviour is disabled or when its script throws.
// Releasing the unit while its block runs is safe: the unit forgets the filter first and the
// kit's release waits for the running callback.

#include <cstdint>

namespace audiokit
{
class DSP;
struct DSPState;
} // namespace audiokit
#include <functional>

class AudioBehaviour;
class Behaviour;
class GameObject;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(Behaviour* owner);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Makes the unit (bypassed, or in the state saved at the last kit close) when there is none,
    // and takes the current script domain for the mixer thread to attach to.
    void CreateDSP();
    // The unit, created when missing; null while audio is off.
    audiokit::DSP* GetDSP();
    audiokit::DSP* GetExistingDSP() const { return m_DSP; }
    void ReleaseDSP();
    Behaviour* GetOwner() const { return m_Owner; }
    bool IsInCallback() const { return m_InCallback != 0; }

    // The kit's read callback.
    static int ReadCallback(audiokit::DSPState* state, float* inbuffer, float* outbuffer, unsigned length,
                            int inchannels, int outchannels);

    // Around a kit close: every live filter saves its unit's bypass state and releases the unit;
    // after the reset, units that exist get their saved state back (units made later take it
    // when they are made).
    static void SaveBypassAndReleaseAll();
    // The live filter of a behaviour; with create, a behaviour whose script reads audio and whose
    // object is active makes its filter first (through the scripting hooks).
    static AudioCustomFilter* ForOwner(Behaviour* owner, bool create);
    // The live filter a unit's user data names, or null (a built-in or plug-in unit).
    static AudioCustomFilter* FromDSPUserData(void* userData);

    // Who uses the unit: the source that plays it as a generator, the listener whose chain holds
    // it. Releasing the unit stops that source.
    AudioBehaviour* GetPlayingSource() const { return m_PlayingSource; }
    void SetPlayingSource(AudioBehaviour* source) { m_PlayingSource = source; }
    AudioBehaviour* GetListener() const { return m_Listener; }
    void SetListener(AudioBehaviour* listener) { m_Listener = listener; }
    static void RestoreBypassAll();

    uint8_t m_SavedBypassState = 1;

private:
    void* m_ScriptDomain = nullptr;
    audiokit::DSP* m_DSP = nullptr;
    Behaviour* m_Owner;
    uint8_t m_InCallback = 0;
    uint8_t m_HasSavedBypass = 0;
    AudioBehaviour* m_PlayingSource = nullptr;
    AudioBehaviour* m_Listener = nullptr;
    // Every live filter, for the kit's close and reset.
    AudioCustomFilter* m_PreviousLive = nullptr;
    AudioCustomFilter* m_NextLive = nullptr;
};

// The kit units of a game object's filters, in component order: a built-in filter's (made when
// missing), and a script behaviour's script filter's, made (the filter and its unit) only with
// `createScript`; `visit` gets each unit with its script filter (null for a built-in one).
void ForEachFilterUnit(GameObject& gameObject, bool createScript,
                       const std::function<void(audiokit::DSP* unit, AudioCustomFilter* script)>& visit);
// Releases the kit units of a game object's filters, built-in and script (the kit closes, the
// owner lets go of its chain).
void ReleaseFilterUnits(GameObject& gameObject);
