#pragma once
// QuellinEngine.Collision and ContactPoint: what a script's "OnCollisionEnter/Stay/Exit" handler
// receives. The native physics fills the fields in place (the other party's body and collider,
// the impulse, the relative velocity and one 36-byte contact per touching point); the properties
// only read them.
//
//     void OnCollisionEnter(Ref<Collision> hit)
//     {
//         for (const ContactPoint& c : *hit->get_contacts()) ...   // c.get_normal() points at us
//         Ref<GameObject> other = hit->get_gameObject();          // the body's, else the collider's
//     }
#include <cstdint>

#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Rigidbody.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;
class GameObject;
class Transform;

struct ContactPoint
{
    SCRIPT_STRUCT(ContactPoint);
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_ThisColliderID;  // 0 for none
    int32_t m_OtherColliderID; // 0 for none
    float m_Separation;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_separation() const { return m_Separation; }
};

class Collision : public System::Object
{
    SCRIPT_CLASS(Collision, System::Object);

public:
    void ctor() {}

    Vector3 get_relativeVelocity() const { return m_RelativeVelocity; }
    Ref<Rigidbody> get_rigidbody() const { return m_Rigidbody; }
    Ref<Collider> get_collider() const { return m_Collider; }
    // The rigid body's when it is alive, else the collider's; NullReferenceException when neither
    // is set.
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();
    Ref<scriptrt::Array<ContactPoint>> get_contacts() const { return m_Contacts; }
    Vector3 get_impulse() const { return m_Impulse; }
    // Kept for old scripts: the relative velocity, always zero, and the reporting component.
    Vector3 get_obsoleteImpactForce() const { return m_RelativeVelocity; }
    Vector3 get_obsoleteFrictionForce() const { return Vector3{0, 0, 0}; }
    Ref<Component> get_obsoleteOther();

    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    Ref<Rigidbody> m_Rigidbody;
    Ref<Collider> m_Collider;
    Ref<scriptrt::Array<ContactPoint>> m_Contacts;

private:
    Ref<Component> Reporter();
};
} // namespace QuellinEngine
