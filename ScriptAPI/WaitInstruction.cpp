#include "ScriptAPI/WaitInstruction.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::WaitInstruction, "QuellinEngine");
