#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "QuellinEngine.Serialization",
               SCRIPT_PRIVATE_FIELD(m_oldName), SCRIPT_PROPERTY(oldName));
