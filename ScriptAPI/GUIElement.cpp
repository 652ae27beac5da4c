#include "ScriptAPI/GUIElement.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::GUIElement, "QuellinEngine");
