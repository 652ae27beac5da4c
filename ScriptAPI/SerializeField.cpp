#include "ScriptAPI/SerializeField.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::SerializeField, "QuellinEngine");
