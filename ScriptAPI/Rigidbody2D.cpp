#include "ScriptAPI/Rigidbody2D.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Vector2 Rigidbody2D::get_velocity()
{
    Vector2 value{};
    SCRIPT_ICALL("QuellinEngine.Rigidbody2D::INTERNAL_get_velocity(QuellinEngine.Vector2&)",
                 void(Rigidbody2D*, Vector2*))
    (this, &value);
    return value;
}
void Rigidbody2D::set_velocity(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.Rigidbody2D::INTERNAL_set_velocity(QuellinEngine.Vector2&)",
                 void(Rigidbody2D*, Vector2*))
    (this, &value);
}
float Rigidbody2D::get_angularVelocity()
{
    return SCRIPT_ICALL("QuellinEngine.Rigidbody2D::get_angularVelocity()", float(Rigidbody2D*))(this);
}
void Rigidbody2D::set_angularVelocity(float value)
{
    SCRIPT_ICALL("QuellinEngine.Rigidbody2D::set_angularVelocity(System.Single)", void(Rigidbody2D*, float))
    (this, value);
}
float Rigidbody2D::get_gravityScale()
{
    return SCRIPT_ICALL("QuellinEngine.Rigidbody2D::get_gravityScale()", float(Rigidbody2D*))(this);
}
RigidbodyType2D Rigidbody2D::get_bodyType()
{
    return SCRIPT_ICALL("QuellinEngine.Rigidbody2D::get_bodyType()", RigidbodyType2D(Rigidbody2D*))(this);
}
void Rigidbody2D::set_bodyType(RigidbodyType2D value)
{
    SCRIPT_ICALL("QuellinEngine.Rigidbody2D::set_bodyType(QuellinEngine.RigidbodyType2D)",
                 void(Rigidbody2D*, RigidbodyType2D))
    (this, value);
}
bool Rigidbody2D::get_isKinematic()
{
    return get_bodyType() == RigidbodyType2D::Kinematic;
}
void Rigidbody2D::set_isKinematic(bool value)
{
    // The boolean's value is the body type: true kinematic (1), false dynamic (0).
    set_bodyType(value ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
}
void Rigidbody2D::AddForce(Vector2 force)
{
    AddForce(force, ForceMode2D::Force);
}
void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode)
{
    SCRIPT_ICALL("QuellinEngine.Rigidbody2D::INTERNAL_CALL_AddForce(QuellinEngine.Rigidbody2D,QuellinEngine.Vector2&,"
                 "QuellinEngine.ForceMode2D)",
                 void(Rigidbody2D*, Vector2*, ForceMode2D))
    (this, &force, mode);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Rigidbody2D, "QuellinEngine", SCRIPT_PROPERTY(velocity), SCRIPT_PROPERTY(angularVelocity),
               SCRIPT_PROPERTY(gravityScale), SCRIPT_PROPERTY(bodyType), SCRIPT_PROPERTY(isKinematic),
               SCRIPT_METHOD_SIG(AddForce, void(QuellinEngine::Vector2, QuellinEngine::ForceMode2D)));
