#include "Game/Cameras/Effects/ReflectionCameraHelper.h"

#include "Game/Cameras/Effects/ReflectiveWater.h"
#include "ScriptAPI/RenderTexture.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void ReflectionCameraHelper::SetInvertCulling(bool invert)
{
    SCRIPT_ICALL("QuellinEngine.GL::SetRevertBackfacing(System.Boolean)", void(bool))(invert);
}

void ReflectionCameraHelper::OnPreCull()
{
    Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>();
    if (camera != nullptr)
        ReflectiveWater::SetTargetTexture(camera, ReflectiveWater::S().reflectionTexture);
    SetInvertCulling(false);
}

void ReflectionCameraHelper::OnPreRender()
{
    SetInvertCulling(true);
}

void ReflectionCameraHelper::OnPostRender()
{
    SetInvertCulling(false);
}
} // namespace Game

SCRIPT_REFLECT(Game::ReflectionCameraHelper, "Game", SCRIPT_METHOD(OnPreCull), SCRIPT_METHOD(OnPreRender),
               SCRIPT_METHOD(OnPostRender));
