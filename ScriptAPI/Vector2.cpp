#include "ScriptAPI/Vector2.h"

#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/ValueTypeSupport.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
using namespace ValueTypeSupport;

float Vector2::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
    }
    ThrowIndex(kVector2Index);
}

void Vector2::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; return;
        case 1: y = value; return;
    }
    ThrowIndex(kVector2Index);
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t)
{
    t = Mathf::Clamp01(t);
    return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

Vector2 Vector2::Scale(Vector2 a, Vector2 b)
{
    return Vector2(a.x * b.x, a.y * b.y);
}

void Vector2::Normalize()
{
    const float m = get_magnitude();
    if (m > 1e-05f)
        *this = *this / m;
    else
        *this = get_zero();
}

Vector2 Vector2::get_normalized() const
{
    Vector2 copy = *this;
    copy.Normalize();
    return copy;
}

scriptrt::Ref<System::String> Vector2::ToString() const
{
    return System::String::Format(Pattern(kTwoComponents), x, y);
}

scriptrt::Ref<System::String> Vector2::ToString(scriptrt::Ref<System::String> format) const
{
    return System::String::Format(Pattern(kTwoFormatted), FormatComponent(x, format), FormatComponent(y, format));
}

int32_t Vector2::GetHashCode() const
{
    return FloatHash(x) ^ ShiftLeft(FloatHash(y), 2);
}

bool Vector2::Equals(scriptrt::Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != Class())
        return false;
    return EqualsValue(scriptrt::Unbox<Vector2>(other));
}

bool Vector2::EqualsValue(const Vector2& other) const
{
    return SameFloat(x, other.x) && SameFloat(y, other.y);
}

float Vector2::get_magnitude() const
{
    return Mathf::Sqrt(x * x + y * y);
}

float Vector2::Angle(Vector2 from, Vector2 to)
{
    return Mathf::Acos(Mathf::Clamp(Dot(from.get_normalized(), to.get_normalized()), -1.0f, 1.0f)) * 57.29578f;
}

float Vector2::Distance(Vector2 a, Vector2 b)
{
    return (a - b).get_magnitude();
}

Vector2::operator Vector3() const
{
    return Vector3(x, y, 0.0f);
}

Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y)
{
}

bool operator==(Vector2 a, Vector2 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < 9.99999944e-11f;
}

bool operator!=(Vector2 a, Vector2 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy >= 9.99999944e-11f;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Vector2, "QuellinEngine", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_PROPERTY(Item),
               SCRIPT_METHOD(Lerp), SCRIPT_METHOD(Scale), SCRIPT_METHOD_SIG(Normalize, void()),
               SCRIPT_PROPERTY(normalized), SCRIPT_METHOD_SIG(ToString, scriptrt::Ref<System::String>()),
               SCRIPT_METHOD_SIG(ToString, scriptrt::Ref<System::String>(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(Equals), SCRIPT_METHOD(Dot), SCRIPT_PROPERTY(magnitude),
               SCRIPT_PROPERTY(sqrMagnitude), SCRIPT_METHOD(Angle), SCRIPT_METHOD(Distance), SCRIPT_PROPERTY(zero),
               SCRIPT_PROPERTY(one), SCRIPT_PROPERTY(up), SCRIPT_PROPERTY(right), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Vector2) == 8, "Vector2 keeps the engine's layout");
