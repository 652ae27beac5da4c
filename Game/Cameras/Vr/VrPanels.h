#pragma once
// Two small behaviours of the VR panels.
//
// VrPanelScaler: in VR builds a UI panel moves back towards the viewer and grows while it is in
// use (`Expand`, bound to the scene's UI events) and returns afterwards (`Restore`). Outside VR
// builds both leave the panel alone.
//
// HandItemPanel: the component of the VR hand item (one under each controller). `SetSide` picks
// the placement of the left or the right hand and hides the panel; `Toggle` shows the panel,
// building its content from `contentPrefab` the first time, or hides it; `Hide` hides it.
//
//     scaler->Expand();                 // z lowered by depthOffset, scale x scaleFactor
//     item->GetComponent<HandItemPanel>()->SetSide(true);
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"

namespace Game
{
using scriptrt::Ref;

class VrPanelScaler : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(VrPanelScaler, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Transform> target;
    float scaleFactor;
    float savedScale;
    float depthOffset;
    QuellinEngine::Vector3 savedPosition;

    void ctor();
    void Start();
    void Expand();
    void Restore();
};

// A hand item's panel placement: local position, Euler angles and uniform scale under the item.
struct HandItemPlacement
{
    SCRIPT_STRUCT(HandItemPlacement);

    QuellinEngine::Vector3 position;
    QuellinEngine::Vector3 eulerAngles;
    float scale;
};

class HandItemPanel : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HandItemPanel, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> panel;
    Ref<QuellinEngine::GameObject> contentPrefab;
    Ref<QuellinEngine::GameObject> content;
    HandItemPlacement leftPlacement;
    HandItemPlacement rightPlacement;
    HandItemPlacement placement;
    bool rightSide;

    void SetSide(bool right);
    void Toggle();
    void Hide();

private:
    void Build();
};
} // namespace Game
