#include "ScriptAPI/Vector3.h"

#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/ValueTypeSupport.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

#include <limits>

namespace QuellinEngine
{
using namespace ValueTypeSupport;

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    t = Mathf::Clamp01(t);
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
{
    const Vector3 d = target - current;
    const float m = d.get_magnitude();
    if (m <= maxDistanceDelta || m == 0.0f)
        return target;
    return current + d / m * maxDistanceDelta;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime)
{
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + x * (x * 0.48f) + x * (x * (x * 0.235f)));
    Vector3 change = current - target;
    const Vector3 goal = target;
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    target = current - change;
    const Vector3 temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    Vector3 output = target + (change + temp) * decay;
    // A step past the goal ends the motion on it.
    if (Dot(goal - current, output - goal) > 0.0f)
    {
        output = goal;
        currentVelocity = get_zero();
    }
    return output;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, std::numeric_limits<float>::infinity(),
                      Time::get_deltaTime());
}

float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
    }
    ThrowIndex(kVector3Index);
}

void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; return;
        case 1: y = value; return;
        case 2: z = value; return;
    }
    ThrowIndex(kVector3Index);
}

Vector3 Vector3::Scale(Vector3 a, Vector3 b)
{
    return Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
}

int32_t Vector3::GetHashCode() const
{
    return FloatHash(x) ^ ShiftLeft(FloatHash(y), 2) ^ (FloatHash(z) >> 2);
}

bool Vector3::Equals(scriptrt::Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != Class())
        return false;
    return EqualsValue(scriptrt::Unbox<Vector3>(other));
}

bool Vector3::EqualsValue(const Vector3& other) const
{
    return SameFloat(x, other.x) && SameFloat(y, other.y) && SameFloat(z, other.z);
}

void Vector3::Normalize()
{
    *this = Normalize(*this);
}

float Vector3::Angle(Vector3 from, Vector3 to)
{
    return Mathf::Acos(Mathf::Clamp(Dot(from.get_normalized(), to.get_normalized()), -1.0f, 1.0f)) * 57.29578f;
}

float Vector3::Distance(Vector3 a, Vector3 b)
{
    const Vector3 d = a - b;
    return Mathf::Sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

Vector3 Vector3::ClampMagnitude(Vector3 vector, float maxLength)
{
    if (vector.get_sqrMagnitude() > maxLength * maxLength)
        return vector.get_normalized() * maxLength;
    return vector;
}

Vector3 Vector3::Min(Vector3 a, Vector3 b)
{
    return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z));
}

Vector3 Vector3::Max(Vector3 a, Vector3 b)
{
    return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z));
}

scriptrt::Ref<System::String> Vector3::ToString() const
{
    return System::String::Format(Pattern(kThreeComponents), x, y, z);
}

scriptrt::Ref<System::String> Vector3::ToString(scriptrt::Ref<System::String> format) const
{
    return System::String::Format(Pattern(kThreeFormatted), FormatComponent(x, format), FormatComponent(y, format),
                                  FormatComponent(z, format));
}

bool operator==(Vector3 a, Vector3 b)
{
    const Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < 9.99999944e-11f;
}

bool operator!=(Vector3 a, Vector3 b)
{
    const Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z >= 9.99999944e-11f;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Vector3, "QuellinEngine", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_FIELD(z),
               SCRIPT_METHOD(Lerp), SCRIPT_METHOD(MoveTowards),
               SCRIPT_METHOD_SIG(SmoothDamp, QuellinEngine::Vector3(QuellinEngine::Vector3, QuellinEngine::Vector3,
                                                                    QuellinEngine::Vector3&, float, float, float)),
               SCRIPT_METHOD_SIG(SmoothDamp, QuellinEngine::Vector3(QuellinEngine::Vector3, QuellinEngine::Vector3,
                                                                    QuellinEngine::Vector3&, float)),
               SCRIPT_PROPERTY(Item), SCRIPT_METHOD(Scale), SCRIPT_METHOD(Cross), SCRIPT_METHOD(GetHashCode),
               SCRIPT_METHOD(Equals), SCRIPT_METHOD_SIG(Normalize, QuellinEngine::Vector3(QuellinEngine::Vector3)),
               SCRIPT_METHOD_SIG(Normalize, void()), SCRIPT_PROPERTY(normalized), SCRIPT_METHOD(Dot),
               SCRIPT_METHOD(Angle), SCRIPT_METHOD(Distance), SCRIPT_METHOD(ClampMagnitude), SCRIPT_METHOD(Magnitude),
               SCRIPT_PROPERTY(magnitude), SCRIPT_METHOD(SqrMagnitude), SCRIPT_PROPERTY(sqrMagnitude),
               SCRIPT_METHOD(Min), SCRIPT_METHOD(Max), SCRIPT_PROPERTY(zero), SCRIPT_PROPERTY(one),
               SCRIPT_PROPERTY(forward), SCRIPT_PROPERTY(back), SCRIPT_PROPERTY(up), SCRIPT_PROPERTY(down),
               SCRIPT_PROPERTY(left), SCRIPT_PROPERTY(right),
               SCRIPT_METHOD_SIG(ToString, scriptrt::Ref<System::String>()),
               SCRIPT_METHOD_SIG(ToString, scriptrt::Ref<System::String>(scriptrt::Ref<System::String>)),
               SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Vector3) == 12, "Vector3 keeps the engine's layout");
