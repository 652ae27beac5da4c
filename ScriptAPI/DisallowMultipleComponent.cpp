#include "ScriptAPI/DisallowMultipleComponent.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::DisallowMultipleComponent, "QuellinEngine");
