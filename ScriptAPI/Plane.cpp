#include "ScriptAPI/Plane.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Plane, "QuellinEngine", SCRIPT_FIELD(m_Normal), SCRIPT_FIELD(m_Distance));
static_assert(sizeof(QuellinEngine::Plane) == 16, "Plane keeps the engine's layout");
