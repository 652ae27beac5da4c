#include "ScriptAPI/Component.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Component, "QuellinEngine");
