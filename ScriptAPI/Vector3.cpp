#include "ScriptAPI/Vector3.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Vector3, "QuellinEngine", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_FIELD(z),
               SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Vector3) == 12, "Vector3 keeps the engine's layout");
