#pragma once
// TunnelingGuard: keeps a fast body (a shell) from passing through a thin collider between two
// physics steps. Each fixed step it casts a ray over the way the body came; when the ray meets a
// unit or an obstacle collider other than the body's own, the body is put back just short of the
// hit point (the partial extent), and a body whose collider is a trigger is told of the hit as
// if its trigger had touched it ("OnTriggerEnter" with the hit collider).
//
//     shell->AddComponent<TunnelingGuard>();   // beside the Rigidbody and the Collider
//     guard->previousPosition = launchPoint;   // a pooled body that was moved by hand
//
// Steps no longer than the smallest half-size of the collider's bounds cast nothing. Main thread.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Rigidbody.h"
#include "ScriptAPI/Vector3.h"

namespace Game
{
using scriptrt::Ref;

class TunnelingGuard : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TunnelingGuard, QuellinEngine::CodeBehaviour);

public:
    int32_t layerMask;   // layers of the ray; -1 all
    float skinWidth;     // fraction of the smallest extent kept between the body and the hit
    float minimumExtent; // smallest half-size of the collider's world bounds
    float partialExtent; // minimumExtent x (1 - skinWidth)
    float sqrMinimumExtent;
    QuellinEngine::Vector3 previousPosition; // world position at the end of the last step examined
    Ref<QuellinEngine::Rigidbody> body;
    Ref<QuellinEngine::Collider> ownCollider;

    // The message a trigger body receives for a hit the ray found.
    static Ref<System::String> TriggerMessage();

    void ctor();
    void Start();
    void FixedUpdate();
};
} // namespace Game
