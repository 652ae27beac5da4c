#include "Game/Cameras/Effects/ReflectionCameraHelper.h"

#include "Game/Cameras/Effects/ReflectiveWater.h"
#include "ScriptAPI/QualitySettings.h"
#include "ScriptAPI/RenderTexture.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void ReflectionCameraHelper::SetInvertCulling(bool invert)
{
    SCRIPT_ICALL("QuellinEngine.GL::SetRevertBackfacing(System.Boolean)", void(bool))(invert);
}

void ReflectionCameraHelper::GiveBackShadowDistance()
{
    if (!holdsShadowDistance)
        return;
    QuellinEngine::QualitySettings::set_shadowDistance(heldShadowDistance);
    holdsShadowDistance = false;
}

void ReflectionCameraHelper::OnPreCull()
{
    Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>();
    if (camera != nullptr)
        camera->set_targetTexture(ReflectiveWater::S().reflectionTexture);
    ReflectionCameraHelper::SetInvertCulling(false);
    // A render that never ended (the camera found unfit after its cull) gives its distance back first.
    GiveBackShadowDistance();
    heldShadowDistance = QuellinEngine::QualitySettings::get_shadowDistance();
    holdsShadowDistance = true;
    QuellinEngine::QualitySettings::set_shadowDistance(0.0f);
}

void ReflectionCameraHelper::OnPreRender()
{
    SetInvertCulling(true);
}

void ReflectionCameraHelper::OnPostRender()
{
    SetInvertCulling(false);
    GiveBackShadowDistance();
}

void ReverseCullingCamera::SetTarget()
{
    Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>();
    if (camera == nullptr)
        return;
    camera->set_targetTexture(ReflectiveWater::S().reflectionTexture);
    ReflectionCameraHelper::SetInvertCulling(false);
}
} // namespace Game

SCRIPT_REFLECT(Game::ReflectionCameraHelper, "Game", SCRIPT_FIELD(holdsShadowDistance, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(heldShadowDistance, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(OnPreCull),
               SCRIPT_METHOD(OnPreRender), SCRIPT_METHOD(OnPostRender));
SCRIPT_REFLECT(Game::ReverseCullingCamera, "Game", SCRIPT_METHOD(OnPreRender), SCRIPT_METHOD(OnPostRender),
               SCRIPT_METHOD(SetTarget));
