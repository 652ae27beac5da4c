#include "ScriptAPI/InspectorPropertyAttribute.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::InspectorPropertyAttribute, "QuellinEngine");
