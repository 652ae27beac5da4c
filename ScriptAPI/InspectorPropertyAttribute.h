#pragma once
// The base of the attributes that change how the inspector draws one serialized field (heading,
// gap, text box, hints).
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class InspectorPropertyAttribute : public System::Attribute
{
    SCRIPT_CLASS(InspectorPropertyAttribute, System::Attribute);
};
} // namespace QuellinEngine
