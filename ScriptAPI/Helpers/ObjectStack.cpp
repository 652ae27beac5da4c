#include "ScriptAPI/Helpers/ObjectStack.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Helpers::ObjectStack, "QuellinEngine.Helpers", SCRIPT_CTOR());
