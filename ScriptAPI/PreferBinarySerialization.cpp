#include "ScriptAPI/PreferBinarySerialization.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::PreferBinarySerialization, "QuellinEngine");
