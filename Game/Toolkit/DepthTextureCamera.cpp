#include "Game/Toolkit/DepthTextureCamera.h"

#include "ScriptAPI/Camera.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void DepthTextureCamera::Awake()
{
    scriptrt::Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>();
    if (camera != nullptr)
        camera->set_depthTextureMode(
            normals ? QuellinEngine::DepthTextureMode(int32_t(QuellinEngine::DepthTextureMode::Depth) |
                                                      int32_t(QuellinEngine::DepthTextureMode::DepthNormals))
                    : QuellinEngine::DepthTextureMode::Depth);
}
} // namespace Game

SCRIPT_REFLECT(Game::DepthTextureCamera, "Game", SCRIPT_FIELD(normals), SCRIPT_METHOD(Awake));
