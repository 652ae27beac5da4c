#include "Game/Cameras/Vr/VrSceneBehaviours.h"

#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Vector3;

void VrHeadFacing::Start()
{
    ownTransform = get_transform();
    if (PlatformFlags::get_Instance()->IsVrBuild())
        headCamera = VrRigController::get_Instance()->headCamera;
}

void VrHeadFacing::Update()
{
    if (PlatformFlags::get_Instance()->IsVrBuild())
        FaceHead();
}

void VrHeadFacing::FaceHead()
{
    if (headCamera == nullptr || ownTransform == nullptr)
        return;
    Ref<QuellinEngine::Transform> head = headCamera->get_transform();
    ownTransform->LookAt(head->get_position(), head->get_rotation() * Vector3{0, 1, 0});
    if (flattenRoll)
    {
        const Vector3 euler = ownTransform->get_localEulerAngles();
        ownTransform->set_localEulerAngles(Vector3{euler.x, euler.y, 0});
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::VrHeadFacing, "Game", SCRIPT_FIELD(headCamera), SCRIPT_FIELD(flattenRoll),
               SCRIPT_FIELD(ownTransform), SCRIPT_METHOD(FaceHead));
SCRIPT_REFLECT(Game::VrPresetVisual, "Game", SCRIPT_METHOD(SetVisible));
