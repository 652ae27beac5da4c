#include "ScriptAPI/ValueLimitsAttribute.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void ValueLimitsAttribute::ctor(float minimum, float maximum)
{
    scriptrt::RunBaseConstructors(this);
    min = minimum;
    max = maximum;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::ValueLimitsAttribute, "QuellinEngine", SCRIPT_FIELD(min), SCRIPT_FIELD(max),
               SCRIPT_METHOD(ctor));
