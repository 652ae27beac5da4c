#include "ScriptAPI/Helpers/TypeInferenceHintAttribute.h"

#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::Helpers
{
void TypeInferenceHintAttribute::ctor(TypeInferenceRule rule)
{
    scriptrt::RunBaseConstructors(this);
    m_Rule = scriptrt::Box(rule)->ToString();
}

void TypeInferenceHintAttribute::ctor(scriptrt::Ref<System::String> rule)
{
    scriptrt::RunBaseConstructors(this);
    m_Rule = rule;
}
} // namespace QuellinEngine::Helpers

SCRIPT_REFLECT(QuellinEngine::Helpers::TypeInferenceHintAttribute, "QuellinEngine.Helpers",
               SCRIPT_PRIVATE_FIELD(m_Rule), SCRIPT_PROPERTY(Rule),
               SCRIPT_METHOD_SIG(ctor, void(QuellinEngine::Helpers::TypeInferenceRule)),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>)));
