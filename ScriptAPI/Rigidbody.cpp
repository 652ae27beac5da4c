#include "ScriptAPI/Rigidbody.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
#define BODY_GET_VECTOR(name)                                                                                          \
    Vector3 value{};                                                                                                   \
    SCRIPT_ICALL("QuellinEngine.Rigidbody::INTERNAL_get_" name "(QuellinEngine.Vector3&)", void(Rigidbody*, Vector3*)) \
    (this, &value);                                                                                                    \
    return value
#define BODY_SET_VECTOR(name)                                                                                          \
    SCRIPT_ICALL("QuellinEngine.Rigidbody::INTERNAL_set_" name "(QuellinEngine.Vector3&)", void(Rigidbody*, Vector3*)) \
    (this, &value)
} // namespace

Vector3 Rigidbody::get_velocity()
{
    BODY_GET_VECTOR("velocity");
}
void Rigidbody::set_velocity(Vector3 value)
{
    BODY_SET_VECTOR("velocity");
}
Vector3 Rigidbody::get_angularVelocity()
{
    BODY_GET_VECTOR("angularVelocity");
}
void Rigidbody::set_angularVelocity(Vector3 value)
{
    BODY_SET_VECTOR("angularVelocity");
}
bool Rigidbody::get_useGravity()
{
    return SCRIPT_ICALL("QuellinEngine.Rigidbody::get_useGravity()", bool(Rigidbody*))(this);
}
bool Rigidbody::get_isKinematic()
{
    return SCRIPT_ICALL("QuellinEngine.Rigidbody::get_isKinematic()", bool(Rigidbody*))(this);
}
void Rigidbody::set_isKinematic(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Rigidbody::set_isKinematic(System.Boolean)", void(Rigidbody*, bool))(this, value);
}
Vector3 Rigidbody::get_centerOfMass()
{
    BODY_GET_VECTOR("centerOfMass");
}
void Rigidbody::set_centerOfMass(Vector3 value)
{
    BODY_SET_VECTOR("centerOfMass");
}
Vector3 Rigidbody::get_position()
{
    BODY_GET_VECTOR("position");
}
void Rigidbody::set_position(Vector3 value)
{
    BODY_SET_VECTOR("position");
}
Quaternion Rigidbody::get_rotation()
{
    Quaternion value{};
    SCRIPT_ICALL("QuellinEngine.Rigidbody::INTERNAL_get_rotation(QuellinEngine.Quaternion&)",
                 void(Rigidbody*, Quaternion*))
    (this, &value);
    return value;
}
void Rigidbody::set_maxAngularVelocity(float value)
{
    SCRIPT_ICALL("QuellinEngine.Rigidbody::set_maxAngularVelocity(System.Single)", void(Rigidbody*, float))
    (this, value);
}
void Rigidbody::AddForce(Vector3 force, ForceMode mode)
{
    SCRIPT_ICALL("QuellinEngine.Rigidbody::INTERNAL_CALL_AddForce(QuellinEngine.Rigidbody,QuellinEngine.Vector3&,"
                 "QuellinEngine.ForceMode)",
                 void(Rigidbody*, Vector3*, ForceMode))
    (this, &force, mode);
}
void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode)
{
    SCRIPT_ICALL("QuellinEngine.Rigidbody::INTERNAL_CALL_AddRelativeForce(QuellinEngine.Rigidbody,"
                 "QuellinEngine.Vector3&,QuellinEngine.ForceMode)",
                 void(Rigidbody*, Vector3*, ForceMode))
    (this, &force, mode);
}
void Rigidbody::AddTorque(Vector3 torque, ForceMode mode)
{
    SCRIPT_ICALL("QuellinEngine.Rigidbody::INTERNAL_CALL_AddTorque(QuellinEngine.Rigidbody,QuellinEngine.Vector3&,"
                 "QuellinEngine.ForceMode)",
                 void(Rigidbody*, Vector3*, ForceMode))
    (this, &torque, mode);
}
void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode)
{
    SCRIPT_ICALL("QuellinEngine.Rigidbody::INTERNAL_CALL_AddRelativeTorque(QuellinEngine.Rigidbody,"
                 "QuellinEngine.Vector3&,QuellinEngine.ForceMode)",
                 void(Rigidbody*, Vector3*, ForceMode))
    (this, &torque, mode);
}
void Rigidbody::MovePosition(Vector3 position)
{
    SCRIPT_ICALL("QuellinEngine.Rigidbody::INTERNAL_CALL_MovePosition(QuellinEngine.Rigidbody,QuellinEngine.Vector3&)",
                 void(Rigidbody*, Vector3*))
    (this, &position);
}
void Rigidbody::MoveRotation(Quaternion rotation)
{
    SCRIPT_ICALL(
        "QuellinEngine.Rigidbody::INTERNAL_CALL_MoveRotation(QuellinEngine.Rigidbody,QuellinEngine.Quaternion&)",
        void(Rigidbody*, Quaternion*))
    (this, &rotation);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Rigidbody, "QuellinEngine", SCRIPT_PROPERTY(velocity), SCRIPT_PROPERTY(angularVelocity),
               SCRIPT_PROPERTY(isKinematic), SCRIPT_PROPERTY(centerOfMass), SCRIPT_PROPERTY(position),
               SCRIPT_METHOD(MovePosition), SCRIPT_METHOD(MoveRotation));
