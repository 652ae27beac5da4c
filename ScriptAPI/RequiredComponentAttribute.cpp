#include "ScriptAPI/RequiredComponentAttribute.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::RequiredComponentAttribute, "QuellinEngine", SCRIPT_FIELD(m_Type0), SCRIPT_FIELD(m_Type1),
               SCRIPT_FIELD(m_Type2));
