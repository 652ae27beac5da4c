#include "ScriptAPI/Rigidbody2D.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Rigidbody2D, "QuellinEngine");
