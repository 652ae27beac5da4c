#pragma once
// QuellinEngine.Vector3: three float32, laid out as the engine's Vector3f. The arithmetic here is
// what the colour and bounds types use; `==` compares with a tolerance, Equals exactly.
//
//     Vector3 mid = (a + b) * 0.5f;
//     Vector3 low = Vector3::Min(a, b);
#include <cstdint>

#include "scriptrt/Object.h"

namespace System
{
class Object;
}

namespace QuellinEngine
{
struct Vector3
{
    SCRIPT_STRUCT(Vector3);
    float x, y, z;

    // Component-wise minimum and maximum (a when a < b, else b; a when a > b, else b).
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    // True only for a boxed Vector3 with every component equal (NaN equals NaN).
    bool Equals(scriptrt::Ref<System::Object> other) const;
    bool EqualsValue(const Vector3& other) const;
    // hash(x) ^ (hash(y) << 2) ^ (hash(z) >> 2), hash being the float's bits.
    int32_t GetHashCode() const;

    friend Vector3 operator+(Vector3 a, Vector3 b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3 operator*(Vector3 a, float d) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    friend Vector3 operator*(float d, Vector3 a) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    // The squared length of the difference below 9.99999944e-11 (false with a NaN component).
    friend bool operator==(Vector3 a, Vector3 b);
};
} // namespace QuellinEngine
