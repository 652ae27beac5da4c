#include "ScriptAPI/WaitForFixedUpdate.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::WaitForFixedUpdate, "QuellinEngine");
