#pragma once
// Hinge: bends its game object about its own z axis by a fixed angle every frame (not every
// second, so that captured frames are the same on any machine). Render scenes put it on a bone,
// an elbow say, to pose a skinned mesh from a script.
//
//     Scene source: {"script": "Game.Hinge", "fields": {"degreesPerFrame": 30}}
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class Hinge : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Hinge, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kDefaultDegreesPerFrame = 30.0f;

    float degreesPerFrame;

    void ctor();
    void Update();
};
} // namespace Game
