#include "Game/Toolkit/MotionVectorCamera.h"

#include "ScriptAPI/Camera.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void MotionVectorCamera::Awake()
{
    scriptrt::Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>();
    if (camera != nullptr)
        camera->set_depthTextureMode(QuellinEngine::DepthTextureMode(
            int32_t(QuellinEngine::DepthTextureMode::Depth) | int32_t(QuellinEngine::DepthTextureMode::MotionVectors)));
}
} // namespace Game

SCRIPT_REFLECT(Game::MotionVectorCamera, "Game", SCRIPT_METHOD(Awake));
