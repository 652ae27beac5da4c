#pragma once
// [TypeInferenceHint(TypeInferenceRule.ElementOfFirstArgument)]: tells tools how a method's result
// type follows from its arguments; the rule is kept as text (an enumeration value by its name).
#include <cstdint>

#include "scriptrt/Corlib.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace QuellinEngine::Helpers
{
enum class TypeInferenceRule : int32_t
{
    TypeNamedByFirstArgument = 0,
    TypeNamedByGenericArgument = 1,
    ElementOfFirstArgument = 2,
    SameAsFirstArgument = 3,
};
SCRIPT_ENUM(TypeInferenceRule, "QuellinEngine.Helpers", TypeNamedByFirstArgument, TypeNamedByGenericArgument,
            ElementOfFirstArgument, SameAsFirstArgument);

class TypeInferenceHintAttribute : public System::Attribute
{
    SCRIPT_CLASS(TypeInferenceHintAttribute, System::Attribute);

public:
    void ctor(TypeInferenceRule rule);
    void ctor(scriptrt::Ref<System::String> rule);
    scriptrt::Ref<System::String> get_Rule() { return m_Rule; }

private:
    scriptrt::Ref<System::String> m_Rule;
};
} // namespace QuellinEngine::Helpers
