#pragma once
// Objects that follow what the player points at:
//
// ClickMoveTowards: a press (pointer button 0 going down) on a collider tagged `surfaceTag`
// sets the point the object moves towards at `speed` units per second.
// ClickGlide: a press on such a surface starts a damped glide to the point (its height replaced
// by 0) that ends within `stopDistance`; while a glide runs a new press only updates `distance`,
// it does not redirect the object. With smoothing s each frame leaves the fraction
// (1 + x) / (1 + x + 0.48x^2 + 0.235x^3), x = 2 / s, of the way (0.93844 for the default 5).
// SelectionMarker: shows `marker` at the selected object on the object-selection event and
// hides it when a package clears the selection (hidden until the first event).
//
// A press is read from the main camera's ray through the pointer; Command takes the pressed
// point directly (the input-free half of a frame).
//
//     EventMessenger1<ObjectSelectionPackage>::Broadcast(EffectNames::SelectionEvent(), package);
#include "Game/BattleUnits/BattleRecords.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

// The pointer press of this frame on a surface tagged `surfaceTag`: the hit point, or false.
bool PointerPressOn(const Ref<System::String>& surfaceTag, QuellinEngine::Vector3& point);
// The nearest hit of `ray` (default ray-cast layers, any distance) when its collider's tag is
// exactly `surfaceTag`.
bool RayHitsSurface(QuellinEngine::Ray ray, const Ref<System::String>& surfaceTag, QuellinEngine::Vector3& point);

class ClickMoveTowards : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ClickMoveTowards, QuellinEngine::CodeBehaviour);

public:
    float speed; // units per second; default 5
    Ref<System::String> surfaceTag;
    QuellinEngine::Vector3 target;

    void ctor();
    void Start();
    void Update();
    // An accepted press at `point`.
    void Command(QuellinEngine::Vector3 point) { target = point; }
};

class ClickGlide : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ClickGlide, QuellinEngine::CodeBehaviour);

public:
    float smoothing; // smooth time in frames; default 5
    Ref<System::String> surfaceTag;
    float stopDistance; // default 2
    float distance;
    bool moving;

    void ctor();
    void Update();
    // An accepted press at `point`.
    void Command(QuellinEngine::Vector3 point);
    Ref<System::Collections::IEnumerator> GlideTo(QuellinEngine::Vector3 point);
};

class SelectionMarker : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SelectionMarker, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> marker;
    // The handler registered while enabled, kept so that the same one is removed.
    Ref<System::Delegate> handler;

    void Start();
    void OnEnable();
    void OnDisable();
    void ShowAtSelection(ObjectSelectionPackage package);
};
} // namespace Game
