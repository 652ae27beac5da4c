#include "ScriptAPI/StateMachineBehaviour.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::StateMachineBehaviour, "QuellinEngine");
