#pragma once
// Markers that keep interface objects over things in the 3D scene.
//
// ScreenMarker: a screen-space element (a rect transform on a screen-space canvas) placed every
// frame at the screen point of `target` plus `screenOffset` pixels, as projected by the camera
// named InterfaceCameraName() (VrCameraName() in a VR build, where the marker does not move).
//
//     Ref<ScreenMarker> marker = label->GetComponent<ScreenMarker>();
//     marker->set_Target(ship->get_transform());
//
// FollowMarker: a world-space object kept at `offset` from `target` while it is active.
//
//     follow->set_Target(ship->get_transform()); follow->SetVerticalOffset(2); // 2 units above
//
// OffscreenIndicator: an element that shows over `target` while the target is inside the visible
// bounds of the interface camera's view, and, with `showWhenOffscreen`, waits at the view's edge
// region (viewport x within `edgeMinX`-`edgeMaxX`, y within `edgeMinY`-`edgeMaxY`) while it is not.
// On screen means in front of the camera and strictly inside the visible bounds, so a target on the
// viewport's edge is off screen; a target behind the camera is brought in front before it is
// placed at the edge. When the answer changes, the components of `toggledKind` (a type's full name)
// on the indicator and its children are enabled exactly while on screen. `set_Visible(false)`
// stops it where it is.
//
//     indicator->set_Target(flagship->get_transform());   // toggledKind "QuellinEngine.UI.Image"
//
// Without a target neither moves.
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class ScreenMarker : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ScreenMarker, QuellinEngine::CodeBehaviour);

public:
    QuellinEngine::Vector2 screenOffset;
    Ref<QuellinEngine::Transform> target;
    Ref<QuellinEngine::RectTransform> rectTransform;
    Ref<QuellinEngine::Camera> uiCamera;
    // Kept clear of the other such markers placed before it in the frame: one whose rect would lie
    // over theirs moves up until it clears them (the status displays of ships close together).
    bool keepApart = false;

    // The scene object whose camera projects the targets: the battle camera of the rig.
    static Ref<System::String> InterfaceCameraName();
    static Ref<System::String> VrCameraName();

    void set_Target(Ref<QuellinEngine::Transform> value) { target = value; }
    Ref<QuellinEngine::Transform> get_Target() { return target; }

    void Awake();
    void Update();
    // One placement step (what each frame does).
    void Place();
};

class FollowMarker : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FollowMarker, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Transform> target;
    Ref<QuellinEngine::Transform> ownTransform;
    QuellinEngine::Vector3 offset;

    void set_Target(Ref<QuellinEngine::Transform> value) { target = value; }
    void SetOffset(float x, float y, float z) { offset = QuellinEngine::Vector3{x, y, z}; }
    void SetVerticalOffset(float y) { offset = QuellinEngine::Vector3{0, y, 0}; }

    void Awake();
    void Update();
    void Place();
};

class OffscreenIndicator : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(OffscreenIndicator, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Transform> target;
    float visibleMaxY;
    float visibleMinY;
    float visibleMinX;
    float visibleMaxX;
    float edgeMinY;
    float edgeMaxY;
    float edgeMinX;
    float edgeMaxX;
    bool showWhenOffscreen;
    Ref<QuellinEngine::Transform> ownTransform;
    Ref<QuellinEngine::Camera> viewCamera;
    Ref<QuellinEngine::Transform> viewCameraTransform;
    Ref<QuellinEngine::Camera> placementCamera;
    QuellinEngine::Vector3 viewportPoint;
    bool onScreen;
    QuellinEngine::Vector3 edgePoint;
    bool enabledFlag;
    Ref<scriptrt::Array<Ref<QuellinEngine::Component>>> toggled;
    Ref<System::String> toggledKind;

    void ctor();
    void set_Target(Ref<QuellinEngine::Transform> value) { target = value; }
    void set_Visible(bool value) { enabledFlag = value; }

    void Start();
    void Update();
    // One placement step (what each frame does).
    void Place();
};
} // namespace Game
