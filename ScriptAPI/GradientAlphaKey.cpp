#include "ScriptAPI/GradientAlphaKey.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::GradientAlphaKey, "QuellinEngine", SCRIPT_FIELD(alpha), SCRIPT_FIELD(time));
static_assert(sizeof(QuellinEngine::GradientAlphaKey) == 8, "GradientAlphaKey keeps the engine's layout");
