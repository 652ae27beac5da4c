#pragma once
// QuellinEngine.Vector4: four float32, laid out as the engine's Vector4f. Values, never on the
// heap; `==` compares with a tolerance, Equals exactly; there is no `!=`.
//
//     Vector4 v(1, 2, 3, 1);
//     Vector3 xyz = v;                 // w dropped
#include <cstdint>

#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Vector4
{
    SCRIPT_STRUCT(Vector4);
    float x, y, z, w;

    Vector4() = default;
    Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
    Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}
    operator Vector3() const { return Vector3(x, y, z); }

    // 0 … 3 are x … w; any other index raises IndexOutOfRangeException and changes nothing.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    int32_t GetHashCode() const;
    bool Equals(scriptrt::Ref<System::Object> other) const;
    bool EqualsValue(const Vector4& other) const;
    static Vector4 Normalize(Vector4 a);
    Vector4 get_normalized() const { return Normalize(*this); }
    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Magnitude(Vector4 a);
    float get_magnitude() const { return Magnitude(*this); }
    static float SqrMagnitude(Vector4 a) { return Dot(a, a); }
    float get_sqrMagnitude() const { return Dot(*this, *this); }
    static Vector4 get_zero() { return Vector4(0, 0, 0, 0); }
    scriptrt::Ref<System::String> ToString() const;

    friend Vector4 operator+(Vector4 a, Vector4 b) { return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
    friend Vector4 operator-(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
    friend Vector4 operator*(Vector4 a, float d) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
    friend Vector4 operator/(Vector4 a, float d) { return Vector4(a.x / d, a.y / d, a.z / d, a.w / d); }
    friend bool operator==(Vector4 a, Vector4 b);
};
} // namespace QuellinEngine
