#include "ScriptAPI/HideInInspector.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::HideInInspector, "QuellinEngine");
