#include "ScriptAPI/AssemblyIsEditorAssembly.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::AssemblyIsEditorAssembly, "QuellinEngine");
