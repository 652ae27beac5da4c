#pragma once
// MotionVectorCamera: asks the camera of its game object for motion vectors (and the depth texture
// they are built from) when it wakes; the camera then fills "_CameraMotionVectorsTexture" after
// its opaque objects each render. Scenes whose shaders read the screen's motion use it.
//
//     Scene source: {"script": "Game.MotionVectorCamera"} beside the camera
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class MotionVectorCamera : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MotionVectorCamera, QuellinEngine::CodeBehaviour);

public:
    void Awake();
};
} // namespace Game
