#include "ScriptAPI/Bounds.h"

#include "scriptrt/Box.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    m_Extents = (max - min) * 0.5f;
    m_Center = min + m_Extents;
}

void Bounds::Encapsulate(Vector3 point)
{
    SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point));
}

bool Bounds::Contains(Vector3 point) const
{
    return Internal_Contains(*this, point);
}

bool Bounds::Internal_Contains(Bounds bounds, Vector3 point)
{
    return SCRIPT_ICALL(
        "QuellinEngine.Bounds::INTERNAL_CALL_Internal_Contains(QuellinEngine.Bounds&,QuellinEngine.Vector3&)",
        bool(Bounds*, Vector3*))(&bounds, &point);
}

bool Bounds::Equals(scriptrt::Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != Class())
        return false;
    const Bounds b = scriptrt::Unbox<Bounds>(other);
    return m_Center.EqualsValue(b.m_Center) && m_Extents.EqualsValue(b.m_Extents);
}

int32_t Bounds::GetHashCode() const
{
    return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2);
}

scriptrt::Ref<System::String> Bounds::ToString() const
{
    return System::String::Format("Center: ({0:F1}, {1:F1}, {2:F1}), Extents: ({3:F1}, {4:F1}, {5:F1})"_s, m_Center.x,
                                  m_Center.y, m_Center.z, m_Extents.x, m_Extents.y, m_Extents.z);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Bounds, "QuellinEngine", SCRIPT_FIELD(m_Center), SCRIPT_FIELD(m_Extents),
               SCRIPT_METHOD(ctor), SCRIPT_PROPERTY(center), SCRIPT_PROPERTY(extents), SCRIPT_PROPERTY(size),
               SCRIPT_PROPERTY(min), SCRIPT_PROPERTY(max), SCRIPT_METHOD(SetMinMax), SCRIPT_METHOD(Encapsulate),
               SCRIPT_METHOD(Contains), SCRIPT_METHOD(Internal_Contains), SCRIPT_METHOD(Equals),
               SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(ToString), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Bounds) == 24, "Bounds keeps the engine's layout");
