#include "ScriptAPI/ScriptableObject.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::ScriptableObject, "QuellinEngine");
