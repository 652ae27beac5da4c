#include "ScriptAPI/InspectorTextBoxAttribute.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void InspectorTextBoxAttribute::ctor(int32_t fewestLines, int32_t mostLines)
{
    scriptrt::RunBaseConstructors(this);
    minLines = fewestLines;
    maxLines = mostLines;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::InspectorTextBoxAttribute, "QuellinEngine", SCRIPT_FIELD(minLines),
               SCRIPT_FIELD(maxLines), SCRIPT_METHOD(ctor));
