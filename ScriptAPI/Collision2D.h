#pragma once
// QuellinEngine.Collision2D and ContactPoint2D: what a script's "OnCollisionEnter2D/Stay2D/Exit2D"
// handler receives. The native 2D physics fills the fields for the receiving side (the other
// party's body and collider, the relative velocity, and one 32-byte contact per touching point
// whose m_Collider is the other party's and m_OtherCollider the receiver's own); the properties
// only read them.
//
//     void OnCollisionEnter2D(Ref<Collision2D> hit)
//     {
//         for (const ContactPoint2D& c : *hit->get_contacts()) ...   // c.m_Normal points at us
//         Ref<GameObject> other = hit->get_gameObject();            // the body's, else the collider's
//     }
#include "ScriptAPI/Collider2D.h"
#include "ScriptAPI/Rigidbody2D.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;
class GameObject;
class Transform;

// No members of its own in this API: scripts read the fields.
struct ContactPoint2D
{
    SCRIPT_STRUCT(ContactPoint2D);
    Vector2 m_Point;
    Vector2 m_Normal;
    Ref<Collider2D> m_Collider;      // the other party's collider
    Ref<Collider2D> m_OtherCollider; // the receiving party's own collider
};

class Collision2D : public System::Object
{
    SCRIPT_CLASS(Collision2D, System::Object);

public:
    void ctor() {}

    bool get_enabled() const { return m_Enabled; }
    Ref<Rigidbody2D> get_rigidbody() const { return m_Rigidbody; }
    Ref<Collider2D> get_collider() const { return m_Collider; }
    // The rigid body's when it is alive, else the collider's; NullReferenceException when the
    // chosen one is null.
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();
    Ref<scriptrt::Array<ContactPoint2D>> get_contacts() const { return m_Contacts; }
    Vector2 get_relativeVelocity() const { return m_RelativeVelocity; }

    Ref<Rigidbody2D> m_Rigidbody;
    Ref<Collider2D> m_Collider;
    Ref<scriptrt::Array<ContactPoint2D>> m_Contacts;
    Vector2 m_RelativeVelocity;
    bool m_Enabled;

private:
    Ref<Component> Reporter();
};
} // namespace QuellinEngine
