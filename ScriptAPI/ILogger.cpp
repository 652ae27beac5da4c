#include "ScriptAPI/ILogger.h"

#include "ScriptAPI/Object.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::ILogger, "QuellinEngine", SCRIPT_PROPERTY(logHandler), SCRIPT_PROPERTY(logEnabled),
               SCRIPT_PROPERTY(filterLogType), SCRIPT_METHOD(IsLogTypeAllowed));
