#pragma once
// QuellinEngine.Internal.DefaultArgumentAttribute and UndocumentedAttribute: texts about API
// members (the default of an optional parameter, as source text such as "Space.Self"; a marker
// without values). They change nothing at run time.
#include "scriptrt/Corlib.h"

namespace QuellinEngine::Internal
{
class DefaultArgumentAttribute : public System::Attribute
{
    SCRIPT_CLASS(DefaultArgumentAttribute, System::Attribute);

public:
    void ctor(scriptrt::Ref<System::Object> value);
    scriptrt::Ref<System::Object> get_Value() { return m_Value; }
    bool Equals(scriptrt::Ref<System::Object> other) override;
    int32_t GetHashCode() override;

private:
    scriptrt::Ref<System::Object> m_Value;
};

class UndocumentedAttribute : public System::Attribute
{
    SCRIPT_CLASS(UndocumentedAttribute, System::Attribute);

public:
    void ctor();
};
} // namespace QuellinEngine::Internal
