#include "ScriptAPI/Quaternion.h"

#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/ValueTypeSupport.h"
#include "scriptrt/Box.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
using namespace ValueTypeSupport;

namespace
{
const float kDegToRad = 0.0174532924f;
const float kRadToDeg = 57.29578f;

float FoldAngle(float angle)
{
    if (angle < -0.005729578f)
        return angle + 360.0f;
    if (angle > 359.99426f)
        return angle - 360.0f;
    return angle;
}
} // namespace

float Quaternion::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        case 3: return w;
    }
    ThrowIndex(kQuaternionIndex);
}

void Quaternion::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; return;
        case 1: y = value; return;
        case 2: z = value; return;
        case 3: w = value; return;
    }
    ThrowIndex(kQuaternionIndex);
}

float Quaternion::Angle(Quaternion a, Quaternion b)
{
    return Mathf::Acos(Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f)) * 2.0f * kRadToDeg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
{
    const float angle = Angle(from, to);
    if (angle == 0.0f)
        return to;
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    Quaternion result;
    SCRIPT_ICALL("QuellinEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,QuellinEngine.Vector3&,"
                 "QuellinEngine.Quaternion&)",
                 void(float, Vector3*, Quaternion*))
    (angle, &axis, &result);
    return result;
}

Quaternion Quaternion::FromToRotation(Vector3 fromDirection, Vector3 toDirection)
{
    Quaternion result;
    SCRIPT_ICALL("QuellinEngine.Quaternion::INTERNAL_CALL_FromToRotation(QuellinEngine.Vector3&,QuellinEngine."
                 "Vector3&,QuellinEngine.Quaternion&)",
                 void(Vector3*, Vector3*, Quaternion*))
    (&fromDirection, &toDirection, &result);
    return result;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    Quaternion result;
    SCRIPT_ICALL("QuellinEngine.Quaternion::INTERNAL_CALL_LookRotation(QuellinEngine.Vector3&,QuellinEngine."
                 "Vector3&,QuellinEngine.Quaternion&)",
                 void(Vector3*, Vector3*, Quaternion*))
    (&forward, &upwards, &result);
    return result;
}

Quaternion Quaternion::LookRotation(Vector3 forward)
{
    return LookRotation(forward, Vector3(0, 1, 0));
}

void Quaternion::SetLookRotation(Vector3 view, Vector3 up)
{
    *this = LookRotation(view, up);
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    Quaternion result;
    SCRIPT_ICALL("QuellinEngine.Quaternion::INTERNAL_CALL_Slerp(QuellinEngine.Quaternion&,QuellinEngine."
                 "Quaternion&,System.Single,QuellinEngine.Quaternion&)",
                 void(Quaternion*, Quaternion*, float, Quaternion*))
    (&a, &b, t, &result);
    return result;
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    Quaternion result;
    SCRIPT_ICALL("QuellinEngine.Quaternion::INTERNAL_CALL_SlerpUnclamped(QuellinEngine.Quaternion&,"
                 "QuellinEngine.Quaternion&,System.Single,QuellinEngine.Quaternion&)",
                 void(Quaternion*, Quaternion*, float, Quaternion*))
    (&a, &b, t, &result);
    return result;
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    Quaternion result;
    SCRIPT_ICALL("QuellinEngine.Quaternion::INTERNAL_CALL_Lerp(QuellinEngine.Quaternion&,QuellinEngine."
                 "Quaternion&,System.Single,QuellinEngine.Quaternion&)",
                 void(Quaternion*, Quaternion*, float, Quaternion*))
    (&a, &b, t, &result);
    return result;
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    Quaternion result;
    SCRIPT_ICALL("QuellinEngine.Quaternion::INTERNAL_CALL_Inverse(QuellinEngine.Quaternion&,QuellinEngine."
                 "Quaternion&)",
                 void(Quaternion*, Quaternion*))
    (&rotation, &result);
    return result;
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    Vector3 result;
    SCRIPT_ICALL("QuellinEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(QuellinEngine.Quaternion&,"
                 "QuellinEngine.Vector3&)",
                 void(Quaternion*, Vector3*))
    (&rotation, &result);
    return result;
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    Quaternion result;
    SCRIPT_ICALL("QuellinEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(QuellinEngine.Vector3&,"
                 "QuellinEngine.Quaternion&)",
                 void(Vector3*, Quaternion*))
    (&euler, &result);
    return result;
}

Vector3 Quaternion::Internal_MakePositive(Vector3 euler)
{
    return Vector3(FoldAngle(euler.x), FoldAngle(euler.y), FoldAngle(euler.z));
}

Vector3 Quaternion::get_eulerAngles() const
{
    return Internal_MakePositive(Internal_ToEulerRad(*this) * kRadToDeg);
}

void Quaternion::set_eulerAngles(Vector3 value)
{
    *this = Internal_FromEulerRad(value * kDegToRad);
}

Quaternion Quaternion::Euler(float x, float y, float z)
{
    return Internal_FromEulerRad(Vector3(x, y, z) * kDegToRad);
}

Quaternion Quaternion::Euler(Vector3 euler)
{
    return Internal_FromEulerRad(euler * kDegToRad);
}

int32_t Quaternion::GetHashCode() const
{
    return FloatHash(x) ^ ShiftLeft(FloatHash(y), 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
}

bool Quaternion::Equals(scriptrt::Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != Class())
        return false;
    return EqualsValue(scriptrt::Unbox<Quaternion>(other));
}

bool Quaternion::EqualsValue(const Quaternion& other) const
{
    return SameFloat(x, other.x) && SameFloat(y, other.y) && SameFloat(z, other.z) && SameFloat(w, other.w);
}

scriptrt::Ref<System::String> Quaternion::ToString() const
{
    return System::String::Format(Pattern(kFourComponents), x, y, z, w);
}

scriptrt::Ref<System::String> Quaternion::ToString(scriptrt::Ref<System::String> format) const
{
    return System::String::Format(Pattern(kQuaternionFormatted), FormatComponent(x, format), FormatComponent(y, format),
                                  FormatComponent(z, format), FormatComponent(w, format));
}

Quaternion operator*(Quaternion lhs, Quaternion rhs)
{
    return Quaternion(lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                      lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                      lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                      lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
}

Vector3 operator*(Quaternion q, Vector3 p)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3((1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
                   (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
                   (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z);
}
} // namespace QuellinEngine

using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
SCRIPT_REFLECT(QuellinEngine::Quaternion, "QuellinEngine", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_FIELD(z),
               SCRIPT_FIELD(w), SCRIPT_PROPERTY(identity), SCRIPT_PROPERTY(Item), SCRIPT_METHOD(Dot),
               SCRIPT_METHOD(Angle), SCRIPT_METHOD(RotateTowards), SCRIPT_METHOD(AngleAxis),
               SCRIPT_METHOD(FromToRotation), SCRIPT_METHOD_SIG(LookRotation, Quaternion(Vector3, Vector3)),
               SCRIPT_METHOD_SIG(LookRotation, Quaternion(Vector3)), SCRIPT_METHOD(SetLookRotation),
               SCRIPT_METHOD(Slerp), SCRIPT_METHOD(SlerpUnclamped), SCRIPT_METHOD(Lerp), SCRIPT_METHOD(Inverse),
               SCRIPT_PROPERTY(eulerAngles), SCRIPT_METHOD_SIG(Euler, Quaternion(float, float, float)),
               SCRIPT_METHOD_SIG(Euler, Quaternion(Vector3)), SCRIPT_METHOD(Internal_MakePositive),
               SCRIPT_METHOD(Internal_ToEulerRad), SCRIPT_METHOD(Internal_FromEulerRad), SCRIPT_METHOD(GetHashCode),
               SCRIPT_METHOD(Equals), SCRIPT_METHOD_SIG(ToString, scriptrt::Ref<System::String>()),
               SCRIPT_METHOD_SIG(ToString, scriptrt::Ref<System::String>(scriptrt::Ref<System::String>)),
               SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Quaternion) == 16, "Quaternion keeps the engine's layout");
