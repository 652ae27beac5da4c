#include "ScriptAPI/Color32.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Color32, "QuellinEngine", SCRIPT_FIELD(r), SCRIPT_FIELD(g), SCRIPT_FIELD(b),
               SCRIPT_FIELD(a), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Color32) == 4, "Color32 keeps the engine's layout");
