#include "ScriptAPI/Bounds.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Bounds, "QuellinEngine", SCRIPT_FIELD(m_Center), SCRIPT_FIELD(m_Extents),
               SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Bounds) == 24, "Bounds keeps the engine's layout");
