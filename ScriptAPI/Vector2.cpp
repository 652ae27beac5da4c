#include "ScriptAPI/Vector2.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Vector2, "QuellinEngine", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Vector2) == 8, "Vector2 keeps the engine's layout");
