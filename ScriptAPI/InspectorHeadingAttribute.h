#pragma once
// [InspectorHeading("Gunnery")]: a heading the inspector shows above the field.
#include "ScriptAPI/InspectorPropertyAttribute.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class InspectorHeadingAttribute : public InspectorPropertyAttribute
{
    SCRIPT_CLASS(InspectorHeadingAttribute, InspectorPropertyAttribute);

public:
    void ctor(scriptrt::Ref<System::String> heading);

    scriptrt::Ref<System::String> heading;
};
} // namespace QuellinEngine
