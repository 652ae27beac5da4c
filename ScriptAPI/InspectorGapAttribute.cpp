#include "ScriptAPI/InspectorGapAttribute.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void InspectorGapAttribute::ctor(float gapHeight)
{
    scriptrt::RunBaseConstructors(this);
    height = gapHeight;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::InspectorGapAttribute, "QuellinEngine", SCRIPT_FIELD(height), SCRIPT_CTOR(),
               SCRIPT_METHOD_SIG(ctor, void(float)));
