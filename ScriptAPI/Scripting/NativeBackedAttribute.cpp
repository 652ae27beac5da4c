#include "ScriptAPI/Scripting/NativeBackedAttribute.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Scripting::NativeBackedAttribute, "QuellinEngine.Scripting");
