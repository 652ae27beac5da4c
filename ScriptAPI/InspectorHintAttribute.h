#pragma once
// [InspectorHint("Can the Selectable be interacted with?")]: the hint an inspector shows for a field.
#include "ScriptAPI/InspectorPropertyAttribute.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class InspectorHintAttribute : public InspectorPropertyAttribute
{
    SCRIPT_CLASS(InspectorHintAttribute, InspectorPropertyAttribute);

public:
    void ctor(scriptrt::Ref<System::String> text);

    scriptrt::Ref<System::String> hint;
};
} // namespace QuellinEngine
