#pragma once
// [InspectorGap] or [InspectorGap(20)]: empty space above the field, 8 units unless given.
#include "ScriptAPI/InspectorPropertyAttribute.h"
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class InspectorGapAttribute : public InspectorPropertyAttribute
{
    SCRIPT_CLASS(InspectorGapAttribute, InspectorPropertyAttribute);

public:
    void ctor() { height = 8.0f; }
    void ctor(float gapHeight);

    float height;
};
} // namespace QuellinEngine
