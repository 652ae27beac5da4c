#pragma once
// OneShotVolley: fires the clip of the audio source beside it as `count` one-shots, one every
// `interval` frames from its first update, and stops the source (every one-shot with it) at frame
// `stopAt` (0: never). Counted in frames, so a lockstep run hears it at the same samples on any
// machine. Audio scenes use it to hear overlapping one-shots sum and end together.
//
//     Scene source: {"script": "Game.OneShotVolley", "fields": {"count": 3, "interval": 6, "stopAt": 30}}
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class OneShotVolley : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(OneShotVolley, QuellinEngine::CodeBehaviour);

public:
    int32_t count;
    int32_t interval;
    int32_t stopAt;

    void Update();

private:
    int32_t m_Frame;
};
} // namespace Game
