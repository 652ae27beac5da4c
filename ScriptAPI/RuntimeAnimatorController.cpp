#include "ScriptAPI/RuntimeAnimatorController.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::RuntimeAnimatorController, "QuellinEngine");
