#include "ScriptAPI/MeshRenderer.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::MeshRenderer, "QuellinEngine");
