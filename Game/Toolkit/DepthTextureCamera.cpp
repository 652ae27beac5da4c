#include "Game/Toolkit/DepthTextureCamera.h"

#include "ScriptAPI/Camera.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void DepthTextureCamera::Awake()
{
    scriptrt::Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>();
    if (camera != nullptr)
        camera->set_depthTextureMode(QuellinEngine::DepthTextureMode::Depth);
}
} // namespace Game

SCRIPT_REFLECT(Game::DepthTextureCamera, "Game", SCRIPT_METHOD(Awake));
