#pragma once
// Turntable: turns its game object about the world's up axis by a fixed angle every frame (not
// every second, so that captured frames are the same on any machine). Render scenes use it to
// show a lit object from several sides, or to turn a light once at a given frame.
//
//     Scene source: {"script": "Game.Turntable", "fields": {"degreesPerFrame": 30}}
//     Once, on its 20th update: {"script": "Game.Turntable",
//                                "fields": {"degreesPerFrame": 90, "startFrame": 20, "turnFrames": 1}}
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class Turntable : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Turntable, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kDefaultDegreesPerFrame = 30.0f;

    float degreesPerFrame;
    // Updates before the first turn, and how many updates turn (negative: every one from then on).
    int32_t startFrame;
    int32_t turnFrames;
    int32_t updates;

    void ctor();
    void Update();
};
} // namespace Game
