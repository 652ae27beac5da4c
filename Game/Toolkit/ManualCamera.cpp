#include "Game/Toolkit/ManualCamera.h"

#include "ScriptAPI/Camera.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void ManualCamera::Update()
{
    scriptrt::Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>();
    if (camera != nullptr)
        camera->Render();
}
} // namespace Game

SCRIPT_REFLECT(Game::ManualCamera, "Game", SCRIPT_METHOD(Update));
