#pragma once
// AudioBehaviour (class 180, abstract): the base of the audio components the audio manager walks
// every frame: sources (which play and may be scheduled to start on the DSP clock) and
// listeners. Each carries its own links into the manager's lists, so joining and leaving
// allocate nothing and the walks visit them in place.
//
//     audio->ScheduleSource(source, dspTime + 1.0);   // Play with a start one second ahead
//     // next AudioManager::Update: the start becomes a DSP-clock delay on the source's channel,
//     // the source joins the playing list and its Update runs every frame from then on
//     audio->RemoveAudioSource(source);                // Stop
//
// What the walks call is virtual: a source or listener gives it its meaning (the defaults do
// nothing). Main thread only.

#include <cstdint>

#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/BaseClasses/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    QUELLIN_OBJECT_CLASS(AudioBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioBehaviour(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioBehaviour() override;

    // Leaves every list of the manager.
    void CleanupBeforeDestroy() override;

    // The manager's calls besides Update and FixedUpdate: pause state changed; the 3D attributes
    // of every channel are due; the scheduled start, as an absolute DSP-clock sample, goes to the
    // main channel's delay.
    virtual void UpdatePauseState() {}
    virtual void UpdateAllChannels3D() {}
    virtual void ApplyScheduledStart(uint64_t dspClockStart) { (void)dspClockStart; }
    // The script filter this behaviour plays as a generator loses its unit.
    virtual void PlayingFilterReleased() {}

    double GetRequestedStart() const { return m_RequestedStart; }
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    bool IsScheduled() const { return m_ScheduledNode.IsLinked(); }
    void ClearScheduledStart() { m_HasScheduledStart = false; }

private:
    friend class AudioManager;
    SoundListNode<AudioBehaviour> m_PlayingNode{this};
    SoundListNode<AudioBehaviour> m_ScheduledNode{this};
    SoundListNode<AudioBehaviour> m_ListenerNode{this};
    double m_RequestedStart = 0.0; // seconds: > 0 absolute DSP time, < 0 from now, 0 at once
    bool m_HasScheduledStart = false;
};

template<class TransferFunction>
void AudioBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void RegisterClass_AudioBehaviour();
