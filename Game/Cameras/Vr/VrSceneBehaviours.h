#pragma once
// Two small VR scene behaviours.
//
// VrHeadFacing: in VR builds the object turns to face the VR head camera every frame (the head's
// up as up), optionally without roll. Outside VR builds (this one) it does nothing.
//
// VrPresetVisual: the scene object shown with the rig's preset A and hidden with preset B.
//
//     VrPresetVisual::get_Instance()->SetVisible(true);
#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Transform.h"

namespace Game
{
class VrHeadFacing : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(VrHeadFacing, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Camera> headCamera;
    bool flattenRoll;
    Ref<QuellinEngine::Transform> ownTransform;

    void Start();
    void Update();
    // The turn of one frame: towards `headCamera`, its up as up, roll cleared when asked.
    void FaceHead();
};

class VrPresetVisual : public SceneSingleton<VrPresetVisual>
{
    SCRIPT_CLASS(VrPresetVisual, SceneSingleton<VrPresetVisual>);

public:
    void SetVisible(bool visible) { get_gameObject()->SetActive(visible); }
};
} // namespace Game
