#include "ScriptAPI/Vector3.h"

#include <bit>

#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
bool SameFloat(float a, float b)
{
    return a == b || (a != a && b != b);
}
} // namespace

Vector3 Vector3::Min(Vector3 a, Vector3 b)
{
    return Vector3{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}

Vector3 Vector3::Max(Vector3 a, Vector3 b)
{
    return Vector3{a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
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

int32_t Vector3::GetHashCode() const
{
    return std::bit_cast<int32_t>(x) ^ (std::bit_cast<int32_t>(y) << 2) ^ (std::bit_cast<int32_t>(z) >> 2);
}

bool operator==(Vector3 a, Vector3 b)
{
    const Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < 9.99999944e-11f;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Vector3, "QuellinEngine", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_FIELD(z),
               SCRIPT_METHOD(Min), SCRIPT_METHOD(Max), SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode),
               SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Vector3) == 12, "Vector3 keeps the engine's layout");
