#include "ScriptAPI/RPC.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::RPC, "QuellinEngine");
