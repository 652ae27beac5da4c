#include "ScriptAPI/InspectorHeadingAttribute.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void InspectorHeadingAttribute::ctor(scriptrt::Ref<System::String> text)
{
    scriptrt::RunBaseConstructors(this);
    heading = text;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::InspectorHeadingAttribute, "QuellinEngine", SCRIPT_FIELD(heading), SCRIPT_METHOD(ctor));
