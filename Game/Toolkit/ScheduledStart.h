#pragma once
// ScheduledStart: starts the audio source beside it from its Start: at the audio clock's time now
// plus `delay` seconds (PlayScheduled), or, with `delaySamples` above 0, through the deprecated
// Play(delay in samples at 44100 Hz), which counts from the next audio update. Audio scenes put it
// on a source whose play-on-awake is off to hear where a scheduled onset lands.
//
//     Scene source: {"script": "Game.ScheduledStart", "fields": {"delay": 1.0}}
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class ScheduledStart : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ScheduledStart, QuellinEngine::CodeBehaviour);

public:
    float delay;
    int32_t delaySamples;

    void Start();
};
} // namespace Game
