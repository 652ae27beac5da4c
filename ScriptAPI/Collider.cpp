#include "ScriptAPI/Collider.h"

#include "ScriptAPI/RaycastHit.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Rigidbody> Collider::get_attachedRigidbody()
{
    return Ref<Rigidbody>(
        SCRIPT_ICALL("QuellinEngine.Collider::get_attachedRigidbody()", Rigidbody * (Collider*))(this));
}
void Collider::set_enabled(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Collider::set_enabled(System.Boolean)", void(Collider*, bool))(this, value);
}
bool Collider::get_isTrigger()
{
    return SCRIPT_ICALL("QuellinEngine.Collider::get_isTrigger()", bool(Collider*))(this);
}
void Collider::set_isTrigger(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Collider::set_isTrigger(System.Boolean)", void(Collider*, bool))(this, value);
}
Bounds Collider::get_bounds()
{
    Bounds value{};
    SCRIPT_ICALL("QuellinEngine.Collider::INTERNAL_get_bounds(QuellinEngine.Bounds&)", void(Collider*, Bounds*))
    (this, &value);
    return value;
}
Vector3 Collider::ClosestPointOnBounds(Vector3 position)
{
    Vector3 value{};
    SCRIPT_ICALL("QuellinEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds(QuellinEngine.Collider,"
                 "QuellinEngine.Vector3&,QuellinEngine.Vector3&)",
                 void(Collider*, Vector3*, Vector3*))
    (this, &position, &value);
    return value;
}
Ref<Object> Collider::get_sharedMaterial()
{
    return Ref<Object>(SCRIPT_ICALL("QuellinEngine.Collider::get_sharedMaterial()", Object * (Collider*))(this));
}
bool Collider::Raycast(Ray ray, RaycastHit& hit, float maxDistance)
{
    return SCRIPT_ICALL("QuellinEngine.Collider::INTERNAL_CALL_Internal_Raycast(QuellinEngine.Collider,"
                        "QuellinEngine.Ray&,QuellinEngine.RaycastHit&,System.Single)",
                        bool(Collider*, Ray*, RaycastHit*, float))(this, &ray, &hit, maxDistance);
}

float CapsuleCollider::get_radius()
{
    return SCRIPT_ICALL("QuellinEngine.CapsuleCollider::get_radius()", float(CapsuleCollider*))(this);
}
void CapsuleCollider::set_radius(float value)
{
    SCRIPT_ICALL("QuellinEngine.CapsuleCollider::set_radius(System.Single)", void(CapsuleCollider*, float))
    (this, value);
}
float CapsuleCollider::get_height()
{
    return SCRIPT_ICALL("QuellinEngine.CapsuleCollider::get_height()", float(CapsuleCollider*))(this);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Collider, "QuellinEngine", SCRIPT_PROPERTY(attachedRigidbody), SCRIPT_PROPERTY(isTrigger),
               SCRIPT_PROPERTY(bounds));
SCRIPT_REFLECT(QuellinEngine::CapsuleCollider, "QuellinEngine", SCRIPT_PROPERTY(radius), SCRIPT_PROPERTY(height));
