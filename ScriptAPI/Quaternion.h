#pragma once
// QuellinEngine.Quaternion: x, y, z, w as float32, laid out as the engine's quaternion. The
// products, equality and angle arithmetic are computed here; axis-angle, from-to and look
// rotations, interpolation, inverse and the Euler conversions in radians are internal calls.
// Angles are degrees. `==` means "the same rotation within 0.999999 of dot product", except that
// q and -q compare unequal although they turn alike.
//
//     Quaternion yaw = Quaternion::Euler(0, 90, 0);
//     Vector3 ahead = yaw * Vector3::get_forward();             // (1, 0, 0)
//     rot = Quaternion::RotateTowards(rot, Quaternion::LookRotation(dir), 90 * dt);
#include <cstdint>

#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Quaternion
{
    SCRIPT_STRUCT(Quaternion);
    float x, y, z, w;

    Quaternion() = default;
    Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static Quaternion get_identity() { return Quaternion(0, 0, 0, 1); }
    // 0 … 3 are x … w; any other index raises IndexOutOfRangeException and changes nothing.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Angle(Quaternion a, Quaternion b);
    // The second argument itself when the angle is 0; never past `to` for a positive delta.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    static Quaternion AngleAxis(float angle, Vector3 axis);
    static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection);
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    static Quaternion LookRotation(Vector3 forward);
    void SetLookRotation(Vector3 view, Vector3 up);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion Inverse(Quaternion rotation);
    // Degrees, each folded once into about [-0.0057, 359.994].
    Vector3 get_eulerAngles() const;
    void set_eulerAngles(Vector3 value);
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 euler);
    static Vector3 Internal_MakePositive(Vector3 euler);
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion Internal_FromEulerRad(Vector3 euler);

    int32_t GetHashCode() const;
    bool Equals(scriptrt::Ref<System::Object> other) const;
    bool EqualsValue(const Quaternion& other) const;
    scriptrt::Ref<System::String> ToString() const;
    scriptrt::Ref<System::String> ToString(scriptrt::Ref<System::String> format) const;

    // Applying lhs * rhs turns by rhs first, then by lhs.
    friend Quaternion operator*(Quaternion lhs, Quaternion rhs);
    friend Vector3 operator*(Quaternion rotation, Vector3 point);
    // Both are false when the dot product is NaN.
    friend bool operator==(Quaternion a, Quaternion b) { return Dot(a, b) > 0.999999f; }
    friend bool operator!=(Quaternion a, Quaternion b) { return Dot(a, b) <= 0.999999f; }
};
} // namespace QuellinEngine
