#include "ScriptAPI/WaitForEndOfFrame.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::WaitForEndOfFrame, "QuellinEngine");
