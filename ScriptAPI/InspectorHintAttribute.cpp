#include "ScriptAPI/InspectorHintAttribute.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void InspectorHintAttribute::ctor(scriptrt::Ref<System::String> text)
{
    scriptrt::RunBaseConstructors(this);
    hint = text;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::InspectorHintAttribute, "QuellinEngine", SCRIPT_FIELD(hint), SCRIPT_METHOD(ctor));
