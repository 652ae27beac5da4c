#include "ScriptAPI/Scripting/EngineSurfaceAttribute.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Scripting::EngineSurfaceAttribute, "QuellinEngine.Scripting");
