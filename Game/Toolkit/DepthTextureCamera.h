#pragma once
// DepthTextureCamera: asks the camera of its game object for a depth texture when it wakes (the
// camera then fills "_CameraDepthTexture" before each of its renders). Scenes whose shaders read
// the scene's depth use it; the camera's own settings do not store the request. With `normals` it
// asks for the depth-normals texture ("_CameraDepthNormalsTexture") as well.
//
//     Scene source: {"script": "Game.DepthTextureCamera", "fields": {"normals": true}} beside the camera
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class DepthTextureCamera : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(DepthTextureCamera, QuellinEngine::CodeBehaviour);

public:
    void Awake();

    bool normals = false;
};
} // namespace Game
