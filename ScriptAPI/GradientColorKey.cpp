#include "ScriptAPI/GradientColorKey.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::GradientColorKey, "QuellinEngine", SCRIPT_FIELD(color), SCRIPT_FIELD(time));
static_assert(sizeof(QuellinEngine::GradientColorKey) == 20, "GradientColorKey keeps the engine's layout");
