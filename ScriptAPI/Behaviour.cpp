#include "ScriptAPI/Behaviour.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Behaviour, "QuellinEngine");
