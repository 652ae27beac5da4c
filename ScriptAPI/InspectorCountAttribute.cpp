#include "ScriptAPI/InspectorCountAttribute.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void InspectorCountAttribute::ctor(int32_t value)
{
    scriptrt::RunBaseConstructors(this);
    count = value;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::InspectorCountAttribute, "QuellinEngine", SCRIPT_FIELD(count), SCRIPT_METHOD(ctor));
