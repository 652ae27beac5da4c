#include "Runtime/BaseClasses/ScriptingObjectBridge.h"

namespace
{
const ScriptingObjectBridge* s_Bridge = nullptr;
}

void SetScriptingObjectBridge(const ScriptingObjectBridge* bridge)
{
    s_Bridge = bridge;
}

const ScriptingObjectBridge* GetScriptingObjectBridge()
{
    return s_Bridge;
}
