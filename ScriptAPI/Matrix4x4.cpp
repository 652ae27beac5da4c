#include "ScriptAPI/Matrix4x4.h"

#include "ScriptAPI/ValueTypeSupport.h"
#include "scriptrt/Box.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
using namespace ValueTypeSupport;

float Matrix4x4::get_Item(int32_t index) const
{
    if (index < 0 || index > 15)
        ThrowIndex(kMatrix4x4Index);
    return (&m00)[index];
}

void Matrix4x4::set_Item(int32_t index, float value)
{
    if (index < 0 || index > 15)
        ThrowIndex(kMatrix4x4Index);
    (&m00)[index] = value;
}

Vector4 Matrix4x4::GetColumn(int32_t i) const
{
    return Vector4(get_Item(i * 4), get_Item(i * 4 + 1), get_Item(i * 4 + 2), get_Item(i * 4 + 3));
}

int32_t Matrix4x4::GetHashCode() const
{
    return GetColumn(0).GetHashCode() ^ ShiftLeft(GetColumn(1).GetHashCode(), 2) ^ (GetColumn(2).GetHashCode() >> 2) ^
           (GetColumn(3).GetHashCode() >> 1);
}

bool Matrix4x4::Equals(scriptrt::Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != Class())
        return false;
    return EqualsValue(scriptrt::Unbox<Matrix4x4>(other));
}

bool Matrix4x4::EqualsValue(const Matrix4x4& other) const
{
    for (int32_t i = 0; i < 4; ++i)
        if (!GetColumn(i).EqualsValue(other.GetColumn(i)))
            return false;
    return true;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 v) const
{
    Vector3 r = MultiplyPoint3x4(v);
    const float w = 1.0f / (m30 * v.x + m31 * v.y + m32 * v.z + m33);
    return Vector3(r.x * w, r.y * w, r.z * w);
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 v) const
{
    return Vector3(m00 * v.x + m01 * v.y + m02 * v.z + m03, m10 * v.x + m11 * v.y + m12 * v.z + m13,
                   m20 * v.x + m21 * v.y + m22 * v.z + m23);
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const
{
    return Vector3(m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                   m20 * v.x + m21 * v.y + m22 * v.z);
}

Matrix4x4 Matrix4x4::Scale(Vector3 v)
{
    Matrix4x4 m = get_zero();
    m.m00 = v.x;
    m.m11 = v.y;
    m.m22 = v.z;
    m.m33 = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::get_zero()
{
    return Matrix4x4{};
}

Matrix4x4 Matrix4x4::get_identity()
{
    Matrix4x4 m{};
    m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
    return m;
}

void Matrix4x4::SetTRS(Vector3 pos, Quaternion q, Vector3 s)
{
    *this = TRS(pos, q, s);
}

Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion q, Vector3 s)
{
    Matrix4x4 result;
    SCRIPT_ICALL("QuellinEngine.Matrix4x4::INTERNAL_CALL_TRS(QuellinEngine.Vector3&,QuellinEngine.Quaternion&,"
                 "QuellinEngine.Vector3&,QuellinEngine.Matrix4x4&)",
                 void(Vector3*, Quaternion*, Vector3*, Matrix4x4*))
    (&pos, &q, &s, &result);
    return result;
}

Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
{
    Matrix4x4 result;
    SCRIPT_ICALL("QuellinEngine.Matrix4x4::INTERNAL_CALL_Inverse(QuellinEngine.Matrix4x4&,QuellinEngine."
                 "Matrix4x4&)",
                 void(Matrix4x4*, Matrix4x4*))
    (&m, &result);
    return result;
}

Matrix4x4 Matrix4x4::Transpose(Matrix4x4 m)
{
    Matrix4x4 result;
    SCRIPT_ICALL("QuellinEngine.Matrix4x4::INTERNAL_CALL_Transpose(QuellinEngine.Matrix4x4&,QuellinEngine."
                 "Matrix4x4&)",
                 void(Matrix4x4*, Matrix4x4*))
    (&m, &result);
    return result;
}

scriptrt::Ref<System::String> Matrix4x4::ToString() const
{
    // Row by row, as a reader expects to see a matrix.
    return System::String::Format(Pattern(kMatrix4x4Elements), m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22,
                                  m23, m30, m31, m32, m33);
}

Matrix4x4 operator*(const Matrix4x4& lhs, const Matrix4x4& rhs)
{
    Matrix4x4 r;
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column)
            (&r.m00)[row + column * 4] = lhs.At(row, 0) * rhs.At(0, column) + lhs.At(row, 1) * rhs.At(1, column) +
                                         lhs.At(row, 2) * rhs.At(2, column) + lhs.At(row, 3) * rhs.At(3, column);
    return r;
}

Vector4 operator*(const Matrix4x4& m, Vector4 v)
{
    return Vector4(
        m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
        m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w, m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Matrix4x4, "QuellinEngine", SCRIPT_FIELD(m00), SCRIPT_FIELD(m10), SCRIPT_FIELD(m20),
               SCRIPT_FIELD(m30), SCRIPT_FIELD(m01), SCRIPT_FIELD(m11), SCRIPT_FIELD(m21), SCRIPT_FIELD(m31),
               SCRIPT_FIELD(m02), SCRIPT_FIELD(m12), SCRIPT_FIELD(m22), SCRIPT_FIELD(m32), SCRIPT_FIELD(m03),
               SCRIPT_FIELD(m13), SCRIPT_FIELD(m23), SCRIPT_FIELD(m33), SCRIPT_METHOD_SIG(get_Item, float(int32_t)),
               SCRIPT_METHOD_SIG(set_Item, void(int32_t, float)), SCRIPT_METHOD_SIG(get_Item, float(int32_t, int32_t)),
               SCRIPT_METHOD_SIG(set_Item, void(int32_t, int32_t, float)), SCRIPT_METHOD(GetColumn),
               SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(Equals), SCRIPT_METHOD(MultiplyPoint),
               SCRIPT_METHOD(MultiplyPoint3x4), SCRIPT_METHOD(MultiplyVector), SCRIPT_METHOD(Scale),
               SCRIPT_PROPERTY(zero), SCRIPT_PROPERTY(identity), SCRIPT_PROPERTY(inverse), SCRIPT_PROPERTY(transpose),
               SCRIPT_METHOD(SetTRS), SCRIPT_METHOD(TRS), SCRIPT_METHOD(Inverse), SCRIPT_METHOD(Transpose),
               SCRIPT_METHOD(ToString), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Matrix4x4) == 64, "Matrix4x4 keeps the engine's layout");
