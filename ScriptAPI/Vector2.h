#pragma once
// QuellinEngine.Vector2: two float32, laid out as the engine's Vector2f. Values, never on the heap;
// `==` compares with a tolerance (squared distance below 9.99999944e-11), Equals exactly.
//
//     Vector2 dir = (target - origin).get_normalized();   // (0, 0) when shorter than 1e-5
//     float deg = Vector2::Angle(a, b);
#include <cstdint>

#include "scriptrt/Object.h"

namespace System
{
class Object;
class String;
} // namespace System

namespace QuellinEngine
{
struct Vector3;

struct Vector2
{
    SCRIPT_STRUCT(Vector2);
    float x, y;

    Vector2() = default;
    Vector2(float x_, float y_) : x(x_), y(y_) {}

    // 0 is x, 1 is y; any other index raises IndexOutOfRangeException and changes nothing.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 Scale(Vector2 a, Vector2 b);
    void Normalize();
    Vector2 get_normalized() const;
    scriptrt::Ref<System::String> ToString() const;
    scriptrt::Ref<System::String> ToString(scriptrt::Ref<System::String> format) const;
    int32_t GetHashCode() const;
    bool Equals(scriptrt::Ref<System::Object> other) const;
    bool EqualsValue(const Vector2& other) const;
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float get_magnitude() const;
    float get_sqrMagnitude() const { return x * x + y * y; }
    static float Angle(Vector2 from, Vector2 to);
    static float Distance(Vector2 a, Vector2 b);

    static Vector2 get_zero() { return Vector2(0, 0); }
    static Vector2 get_one() { return Vector2(1, 1); }
    static Vector2 get_up() { return Vector2(0, 1); }
    static Vector2 get_right() { return Vector2(1, 0); }

    operator Vector3() const;
    Vector2(const Vector3& v);

    friend Vector2 operator+(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
    friend Vector2 operator-(Vector2 a) { return Vector2(-a.x, -a.y); }
    friend Vector2 operator*(Vector2 a, float d) { return Vector2(a.x * d, a.y * d); }
    friend Vector2 operator*(float d, Vector2 a) { return Vector2(a.x * d, a.y * d); }
    friend Vector2 operator/(Vector2 a, float d) { return Vector2(a.x / d, a.y / d); }
    // Both are false when a component is NaN.
    friend bool operator==(Vector2 a, Vector2 b);
    friend bool operator!=(Vector2 a, Vector2 b);
};
} // namespace QuellinEngine
