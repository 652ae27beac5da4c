#include "ScriptAPI/Quaternion.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Quaternion, "QuellinEngine", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_FIELD(z),
               SCRIPT_FIELD(w), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Quaternion) == 16, "Quaternion keeps the engine's layout");
