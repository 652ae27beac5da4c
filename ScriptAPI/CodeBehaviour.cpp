#include "ScriptAPI/CodeBehaviour.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::CodeBehaviour, "QuellinEngine");
