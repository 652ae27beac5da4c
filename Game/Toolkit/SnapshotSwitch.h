#pragma once
// SnapshotSwitch: moves a mixer to one of its snapshots once, `at` seconds of game time after the
// scene starts, over `seconds`. Audio scenes use it to hear a snapshot transition land.
//
//     Scene object: {"script": "Game.SnapshotSwitch",
//                    "fields": {"snapshot": "@asset:audio/mixers/Main@Quiet", "at": 1.0, "seconds": 0.5}}
#include "ScriptAPI/AudioMixer.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class SnapshotSwitch : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SnapshotSwitch, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::Audio::AudioMixerSnapshot> snapshot;
    float at;
    float seconds;

    void Update();

private:
    bool m_Done;
};
} // namespace Game
