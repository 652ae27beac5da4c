#include "ScriptAPI/Rigidbody.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Rigidbody, "QuellinEngine");
