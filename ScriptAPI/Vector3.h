#pragma once
// QuellinEngine.Vector3: three float32, laid out as the engine's Vector3f. Values, never on the
// heap; `==` compares with a tolerance (squared distance below 9.99999944e-11), Equals exactly.
//
//     Vector3 mid = (a + b) * 0.5f;
//     Vector3 step = Vector3::MoveTowards(pos, goal, speed * dt);
//     pos = Vector3::SmoothDamp(pos, goal, velocity, 0.3f);   // velocity kept by the caller
#include <cmath>
#include <cstdint>

#include "scriptrt/Object.h"

namespace System
{
class Object;
class String;
} // namespace System

namespace QuellinEngine
{
struct Vector3
{
    SCRIPT_STRUCT(Vector3);
    float x, y, z;

    Vector3() = default;
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}

    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    // The target when it is no farther than maxDistanceDelta (or at zero distance).
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime);
    // maxSpeed unbounded, deltaTime = Time.deltaTime read at the call.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime);

    // 0 … 2 are x, y, z; any other index raises IndexOutOfRangeException and changes nothing.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector3 Scale(Vector3 a, Vector3 b);
    static Vector3 Cross(Vector3 lhs, Vector3 rhs)
    {
        return Vector3(lhs.y * rhs.z - lhs.z * rhs.y, lhs.z * rhs.x - lhs.x * rhs.z, lhs.x * rhs.y - lhs.y * rhs.x);
    }
    // hash(x) ^ (hash(y) << 2) ^ (hash(z) >> 2), hash being the float's bits.
    int32_t GetHashCode() const;
    // True only for a boxed Vector3 with every component equal (NaN equals NaN, 0 equals -0).
    bool Equals(scriptrt::Ref<System::Object> other) const;
    bool EqualsValue(const Vector3& other) const;
    // value / |value|, or zero when the length is 1e-5 or less. (Inline with the other hot members:
    // scripts run them over whole arrays.)
    static Vector3 Normalize(Vector3 value)
    {
        const float m = Magnitude(value);
        if (m > 1e-05f)
            return Vector3(value.x / m, value.y / m, value.z / m);
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    void Normalize();
    Vector3 get_normalized() const { return Normalize(*this); }
    static float Dot(Vector3 lhs, Vector3 rhs) { return lhs.x * rhs.x + lhs.y * rhs.y + lhs.z * rhs.z; }
    static float Angle(Vector3 from, Vector3 to);
    static float Distance(Vector3 a, Vector3 b);
    static Vector3 ClampMagnitude(Vector3 vector, float maxLength);
    static float Magnitude(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    float get_magnitude() const { return Magnitude(*this); }
    static float SqrMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    float get_sqrMagnitude() const { return x * x + y * y + z * z; }
    // Component-wise minimum and maximum (a when a < b, else b; a when a > b, else b).
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    static Vector3 get_zero() { return Vector3(0, 0, 0); }
    static Vector3 get_one() { return Vector3(1, 1, 1); }
    static Vector3 get_forward() { return Vector3(0, 0, 1); }
    static Vector3 get_back() { return Vector3(0, 0, -1); }
    static Vector3 get_up() { return Vector3(0, 1, 0); }
    static Vector3 get_down() { return Vector3(0, -1, 0); }
    static Vector3 get_left() { return Vector3(-1, 0, 0); }
    static Vector3 get_right() { return Vector3(1, 0, 0); }

    scriptrt::Ref<System::String> ToString() const;
    scriptrt::Ref<System::String> ToString(scriptrt::Ref<System::String> format) const;

    friend Vector3 operator+(Vector3 a, Vector3 b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3 operator-(Vector3 a) { return Vector3{-a.x, -a.y, -a.z}; }
    friend Vector3 operator*(Vector3 a, float d) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    friend Vector3 operator*(float d, Vector3 a) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    friend Vector3 operator/(Vector3 a, float d) { return Vector3{a.x / d, a.y / d, a.z / d}; }
    // The squared length of the difference below 9.99999944e-11; both are false with a NaN component.
    friend bool operator==(Vector3 a, Vector3 b);
    friend bool operator!=(Vector3 a, Vector3 b);
};
} // namespace QuellinEngine
