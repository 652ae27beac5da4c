#include "ScriptAPI/Coroutine.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Coroutine, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr));
