#pragma once
// QuellinEngine.Rigidbody2D: the script side of a 2D rigid body. Every property lives in the
// native body; the members forward to it.
//
//     crate->AddForce(Vector2{0, 50});                         // ForceMode2D::Force
//     crate->AddForce(Vector2{4, 0}, ForceMode2D::Impulse);    // velocity += impulse / mass
//     crate->set_isKinematic(true);                            // bodyType 1
#include <cstdint>

#include "ScriptAPI/Component.h"
#include "ScriptAPI/Vector2.h"

namespace QuellinEngine
{
// Passed through to the native body: 1 is an impulse, every other value a continuous force.
enum class ForceMode2D : int32_t
{
    Force = 0,
    Impulse = 1,
};
SCRIPT_ENUM(ForceMode2D, "QuellinEngine", Force, Impulse);

enum class RigidbodyType2D : int32_t
{
    Dynamic = 0,
    Kinematic = 1,
    Static = 2,
};
SCRIPT_ENUM(RigidbodyType2D, "QuellinEngine", Dynamic, Kinematic, Static);

class Rigidbody2D : public Component
{
    SCRIPT_CLASS(Rigidbody2D, Component);

public:
    // The default of AddForce's mode as the API records it. The script runtime keeps no parameter
    // annotations, so the record is this text.
    static constexpr const char* kAddForceModeDefaultText = "ForceMode2D.Force";

    Vector2 get_velocity();
    void set_velocity(Vector2 value);
    // Degrees per second.
    float get_angularVelocity();
    void set_angularVelocity(float value);
    float get_gravityScale();
    RigidbodyType2D get_bodyType();
    void set_bodyType(RigidbodyType2D value);
    // Kinematic is body type 1; setting false makes the body dynamic, whatever it was.
    bool get_isKinematic();
    void set_isKinematic(bool value);
    void AddForce(Vector2 force);
    void AddForce(Vector2 force, ForceMode2D mode);
};
} // namespace QuellinEngine
