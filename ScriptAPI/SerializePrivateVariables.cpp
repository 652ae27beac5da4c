#include "ScriptAPI/SerializePrivateVariables.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::SerializePrivateVariables, "QuellinEngine");
