#include "ScriptAPI/UnixClock.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::UnixClock, "QuellinEngine", SCRIPT_PROPERTY(now));
