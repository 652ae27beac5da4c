#include "ScriptAPI/Scripting/InteractiveComponentAttribute.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Scripting::InteractiveComponentAttribute, "QuellinEngine.Scripting");
