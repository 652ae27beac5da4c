#include "ScriptAPI/SharedBetweenAnimatorsAttribute.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::SharedBetweenAnimatorsAttribute, "QuellinEngine");
