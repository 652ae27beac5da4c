#pragma once
// QuellinEngine.Rigidbody: the script side of a rigid body: velocities, kinematic switch, centre
// of mass, pose, forces and kinematic moves. Every member goes to the native body; a destroyed
// body raises NullReferenceException.
//
//     body->AddForce(Vector3{0, 0, 500});                   // ForceMode::Force
//     body->MovePosition(body->get_position() + step);      // kinematic: carries touching bodies
#include <cstdint>

#include "ScriptAPI/Component.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"

namespace QuellinEngine
{
enum class ForceMode : int32_t
{
    Force = 0,
    Impulse = 1,
    VelocityChange = 2,
    Acceleration = 5,
};
SCRIPT_ENUM(ForceMode, "QuellinEngine", Force, Impulse, VelocityChange, Acceleration);

class Rigidbody : public Component
{
    SCRIPT_CLASS(Rigidbody, Component);

public:
    Vector3 get_velocity();
    void set_velocity(Vector3 value);
    Vector3 get_angularVelocity();
    void set_angularVelocity(Vector3 value);
    bool get_useGravity();
    bool get_isKinematic();
    void set_isKinematic(bool value);
    Vector3 get_centerOfMass();
    void set_centerOfMass(Vector3 value);
    Vector3 get_position();
    void set_position(Vector3 value);
    Quaternion get_rotation();
    void set_maxAngularVelocity(float value);
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
};
} // namespace QuellinEngine
