#include "ScriptAPI/Vector4.h"

#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/ValueTypeSupport.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
using namespace ValueTypeSupport;

float Vector4::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        case 3: return w;
    }
    ThrowIndex(kVector4Index);
}

void Vector4::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; return;
        case 1: y = value; return;
        case 2: z = value; return;
        case 3: w = value; return;
    }
    ThrowIndex(kVector4Index);
}

int32_t Vector4::GetHashCode() const
{
    return FloatHash(x) ^ ShiftLeft(FloatHash(y), 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
}

bool Vector4::Equals(scriptrt::Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != Class())
        return false;
    return EqualsValue(scriptrt::Unbox<Vector4>(other));
}

bool Vector4::EqualsValue(const Vector4& other) const
{
    return SameFloat(x, other.x) && SameFloat(y, other.y) && SameFloat(z, other.z) && SameFloat(w, other.w);
}

Vector4 Vector4::Normalize(Vector4 a)
{
    const float m = Magnitude(a);
    if (m > 1e-05f)
        return a / m;
    return get_zero();
}

float Vector4::Magnitude(Vector4 a)
{
    return Mathf::Sqrt(Dot(a, a));
}

scriptrt::Ref<System::String> Vector4::ToString() const
{
    return System::String::Format(Pattern(kFourComponents), x, y, z, w);
}

bool operator==(Vector4 a, Vector4 b)
{
    const Vector4 d = a - b;
    return Vector4::Dot(d, d) < 9.99999944e-11f;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Vector4, "QuellinEngine", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_FIELD(z),
               SCRIPT_FIELD(w), SCRIPT_PROPERTY(Item), SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(Equals),
               SCRIPT_METHOD(Normalize), SCRIPT_PROPERTY(normalized), SCRIPT_METHOD(Dot), SCRIPT_METHOD(Magnitude),
               SCRIPT_PROPERTY(magnitude), SCRIPT_METHOD(SqrMagnitude), SCRIPT_PROPERTY(sqrMagnitude),
               SCRIPT_PROPERTY(zero), SCRIPT_METHOD(ToString), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Vector4) == 16, "Vector4 keeps the engine's layout");
