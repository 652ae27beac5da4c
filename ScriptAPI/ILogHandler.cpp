#include "ScriptAPI/ILogHandler.h"

#include "ScriptAPI/Object.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::ILogHandler, "QuellinEngine", SCRIPT_METHOD(LogFormat), SCRIPT_METHOD(LogException));
