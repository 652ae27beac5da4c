#include "Game/Toolkit/CubemapCapture.h"

#include "ScriptAPI/Camera.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void CubemapCapture::ctor()
{
    faceMask = kAllFaces;
}

void CubemapCapture::Update()
{
    scriptrt::Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>();
    if (camera != nullptr && cubemap != nullptr)
        camera->RenderToCubemap(cubemap, faceMask);
}
} // namespace Game

SCRIPT_REFLECT(Game::CubemapCapture, "Game", SCRIPT_FIELD(cubemap), SCRIPT_FIELD(faceMask), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Update));
