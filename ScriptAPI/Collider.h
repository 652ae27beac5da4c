#pragma once
// QuellinEngine.Collider and CapsuleCollider: the script side of colliders: the attached rigid
// body, the trigger switch, world bounds, the nearest point of the bounds, a ray cast against this
// collider only, the shared physic material, and the capsule's dimensions.
//
//     Ref<Rigidbody> body = collider->get_attachedRigidbody();   // null when none
//     RaycastHit hit;
//     if (collider->Raycast(Ray(eye, forward), hit, 50)) ...
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Rigidbody.h"
#include "ScriptAPI/Vector3.h"

namespace QuellinEngine
{
struct RaycastHit;

class Collider : public Component
{
    SCRIPT_CLASS(Collider, Component);

public:
    Ref<Rigidbody> get_attachedRigidbody();
    void set_enabled(bool value);
    bool get_isTrigger();
    void set_isTrigger(bool value);
    Bounds get_bounds();
    Vector3 ClosestPointOnBounds(Vector3 position);
    Ref<Object> get_sharedMaterial();
    bool Raycast(Ray ray, RaycastHit& hit, float maxDistance);
};

class CapsuleCollider : public Collider
{
    SCRIPT_CLASS(CapsuleCollider, Collider);

public:
    float get_radius();
    // Keeps the height: a radius above half the height makes the capsule a sphere.
    void set_radius(float value);
    float get_height();
};
} // namespace QuellinEngine
