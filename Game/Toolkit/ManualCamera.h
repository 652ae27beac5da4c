#pragma once
// ManualCamera: renders the camera of its game object once a frame from Update with Camera.Render.
// The camera component itself is left disabled, so the render manager does not render it too; a
// scene uses it to draw a second view into the camera's target texture, shown on an object the
// main camera sees.
//
//     Scene source: {"class": "Camera", "m_Enabled": 0, "m_TargetTexture": "@asset:art/View"},
//                   {"script": "Game.ManualCamera"}
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class ManualCamera : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ManualCamera, QuellinEngine::CodeBehaviour);

public:
    void Update();
};
} // namespace Game
