#include "ScriptAPI/TreePrototype.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::TreePrototype, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Prefab),
               SCRIPT_PRIVATE_FIELD(m_BendFactor), SCRIPT_PROPERTY(prefab), SCRIPT_PROPERTY(bendFactor), SCRIPT_CTOR());
