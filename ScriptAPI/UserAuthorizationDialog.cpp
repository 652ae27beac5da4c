#include "ScriptAPI/UserAuthorizationDialog.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::UserAuthorizationDialog, "QuellinEngine");
