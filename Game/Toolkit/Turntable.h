#pragma once
// Turntable: turns its game object about the world's up axis by a fixed angle every frame (not
// every second, so that captured frames are the same on any machine). Render scenes use it to
// show a lit object from several sides.
//
//     Scene source: {"script": "Game.Turntable", "fields": {"degreesPerFrame": 30}}
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class Turntable : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Turntable, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kDefaultDegreesPerFrame = 30.0f;

    float degreesPerFrame;

    void ctor();
    void Update();
};
} // namespace Game
