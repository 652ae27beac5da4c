#pragma once
// [NamespaceText("QuellinEngine")]: the namespace a class is known under to the engine.
#include "scriptrt/Corlib.h"
#include "scriptrt/String.h"

namespace QuellinEngine::Scripting
{
class NamespaceTextAttribute : public System::Attribute
{
    SCRIPT_CLASS(NamespaceTextAttribute, System::Attribute);

public:
    void ctor(scriptrt::Ref<System::String> text)
    {
        scriptrt::RunBaseConstructors(this);
        m_Namespace = text;
    }
    scriptrt::Ref<System::String> get_namespace() { return m_Namespace; }
    void set_namespace(scriptrt::Ref<System::String> value) { m_Namespace = value; }

private:
    scriptrt::Ref<System::String> m_Namespace;
};
} // namespace QuellinEngine::Scripting
