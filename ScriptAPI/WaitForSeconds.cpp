#include "ScriptAPI/WaitForSeconds.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::WaitForSeconds, "QuellinEngine", SCRIPT_PRIVATE_FIELD(seconds));
