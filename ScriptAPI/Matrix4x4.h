#pragma once
// QuellinEngine.Matrix4x4: sixteen float32 in column-major order (mRC is row R, column C; flat
// index R + 4C), laid out as the engine's Matrix4x4f. Inverse, transpose and TRS are internal calls.
//
//     Matrix4x4 m = Matrix4x4::TRS(pos, rot, Vector3::get_one());
//     Vector3 world = m.MultiplyPoint3x4(local);
//     float e = m.get_Item(1, 2);                     // m12
#include <cstdint>

#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Matrix4x4
{
    SCRIPT_STRUCT(Matrix4x4);
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;

    // Flat index 0 … 15 in storage order; any other raises IndexOutOfRangeException, changing nothing.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    float get_Item(int32_t row, int32_t column) const { return get_Item(row + column * 4); }
    void set_Item(int32_t row, int32_t column, float value) { set_Item(row + column * 4, value); }
    Vector4 GetColumn(int32_t i) const;

    int32_t GetHashCode() const;
    bool Equals(scriptrt::Ref<System::Object> other) const;
    bool EqualsValue(const Matrix4x4& other) const;

    Vector3 MultiplyPoint(Vector3 v) const;
    Vector3 MultiplyPoint3x4(Vector3 v) const;
    Vector3 MultiplyVector(Vector3 v) const;
    static Matrix4x4 Scale(Vector3 v);
    static Matrix4x4 get_zero();
    static Matrix4x4 get_identity();
    Matrix4x4 get_inverse() const { return Inverse(*this); }
    Matrix4x4 get_transpose() const { return Transpose(*this); }
    void SetTRS(Vector3 pos, Quaternion q, Vector3 s);
    // Scales by s, then rotates by q, then translates by pos.
    static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s);
    // The zero matrix when m is singular.
    static Matrix4x4 Inverse(Matrix4x4 m);
    static Matrix4x4 Transpose(Matrix4x4 m);
    scriptrt::Ref<System::String> ToString() const;

    friend Matrix4x4 operator*(const Matrix4x4& lhs, const Matrix4x4& rhs);
    friend Vector4 operator*(const Matrix4x4& m, Vector4 v);

private:
    float At(int32_t row, int32_t column) const { return (&m00)[row + column * 4]; }
};
} // namespace QuellinEngine
