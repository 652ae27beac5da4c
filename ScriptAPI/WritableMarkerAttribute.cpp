#include "ScriptAPI/WritableMarkerAttribute.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::WritableMarkerAttribute, "QuellinEngine");
