#include "ScriptAPI/Rect.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Rect, "QuellinEngine", SCRIPT_FIELD(m_XMin), SCRIPT_FIELD(m_YMin), SCRIPT_FIELD(m_Width),
               SCRIPT_FIELD(m_Height), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Rect) == 16, "Rect keeps the engine's layout");
