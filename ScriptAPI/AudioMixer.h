#pragma once
// QuellinEngine.Audio.AudioMixer, AudioMixerSnapshot and AudioMixerGroup: the mixer assets as
// scripts see them (Runtime/Audio/AudioMixer.h does the work). A script moves a mixer to a
// weighted blend of its snapshots over a time; groups are only passed on (to a source's output).
//
//     Ref<AudioMixerSnapshot> quiet = ...;                     // a snapshot field of a behaviour
//     Ref<AudioMixer> mixer = quiet->get_audioMixer();
//     mixer->TransitionToSnapshots(snapshots, weights, 0.5f);  // ArgumentException on a bad list
#include "ScriptAPI/Object.h"
#include "scriptrt/Array.h"

namespace QuellinEngine
{
namespace Audio
{
class AudioMixerSnapshot;

class AudioMixer : public Object
{
    SCRIPT_CLASS(AudioMixer, Object);

public:
    void TransitionToSnapshots(Ref<scriptrt::Array<Ref<AudioMixerSnapshot>>> snapshots,
                               Ref<scriptrt::Array<float>> weights, float timeToReach);
};

class AudioMixerSnapshot : public Object
{
    SCRIPT_CLASS(AudioMixerSnapshot, Object);

public:
    Ref<AudioMixer> get_audioMixer();
    // The mixer's move to this snapshot alone, as TransitionToSnapshots with one weight.
    void TransitionTo(float timeToReach);
};

class AudioMixerGroup : public Object
{
    SCRIPT_CLASS(AudioMixerGroup, Object);
};
} // namespace Audio
} // namespace QuellinEngine
