#include "ScriptAPI/Scripting/NamespaceTextAttribute.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Scripting::NamespaceTextAttribute, "QuellinEngine.Scripting",
               SCRIPT_PRIVATE_FIELD(m_Namespace), SCRIPT_METHOD(ctor), SCRIPT_METHOD(get_namespace),
               SCRIPT_METHOD(set_namespace));
