#include "ScriptAPI/Color.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Color, "QuellinEngine", SCRIPT_FIELD(r), SCRIPT_FIELD(g), SCRIPT_FIELD(b),
               SCRIPT_FIELD(a), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Color) == 16, "Color keeps the engine's layout");
