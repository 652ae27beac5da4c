#include "ScriptAPI/Vector4.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Vector4, "QuellinEngine", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_FIELD(z),
               SCRIPT_FIELD(w), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Vector4) == 16, "Vector4 keeps the engine's layout");
