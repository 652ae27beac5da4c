#pragma once
// OffscreenMarker: keeps a HUD element over a world object while the object is in the central
// part of the view (0.1 < x < 0.9 and 0.3 < y < 0.8 of the viewport, in front of the camera), and
// pins it to a band near the screen edge on the object's side when it is not (a target behind
// the camera is taken as lying 1 unit in front of it, so it is never mirrored). The battle HUD
// switches it on and off; VR builds leave the element where it is.
//
//     tracker->target = ship->get_transform();
//     tracker->SetShown(true);            // placed every frame from now on
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"

namespace Game
{
using scriptrt::Ref;

class OffscreenMarker : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(OffscreenMarker, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Transform> target;
    Ref<QuellinEngine::Transform> marker;
    float minY, maxY, minX, maxX; // the band of the pinned marker, in viewport units
    float effectiveMinY;
    Ref<QuellinEngine::Camera> viewCamera;
    Ref<QuellinEngine::Transform> viewCameraTransform;
    QuellinEngine::Vector3 viewportPosition;
    bool onScreen;
    QuellinEngine::Vector3 pinnedPosition;
    bool shown;
    Ref<QuellinEngine::RectTransform> markerRect;

    void ctor();
    void Start();
    void LateUpdate();
    void SetShown(bool value);
    // One placement (what each frame does while shown).
    void Place();
    // Inside the central part of the view.
    static bool InCentre(QuellinEngine::Vector3 viewport);
};
} // namespace Game
