#include "ScriptAPI/LayerMask.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::LayerMask, "QuellinEngine", SCRIPT_FIELD(m_Mask), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::LayerMask) == 4, "LayerMask keeps the engine's layout");
