#include "ScriptAPI/Ray.h"

#include "ScriptAPI/ValueTypeSupport.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
scriptrt::Ref<System::String> Ray::ToString() const
{
    // Each vector in its own text form.
    return System::String::Format(ValueTypeSupport::Pattern(ValueTypeSupport::kRayText), m_Origin.ToString(),
                                  m_Direction.ToString());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Ray, "QuellinEngine", SCRIPT_FIELD(m_Origin), SCRIPT_FIELD(m_Direction),
               SCRIPT_PROPERTY(origin), SCRIPT_PROPERTY(direction), SCRIPT_METHOD(GetPoint), SCRIPT_METHOD(ToString));
static_assert(sizeof(QuellinEngine::Ray) == 24, "Ray keeps the engine's layout");
