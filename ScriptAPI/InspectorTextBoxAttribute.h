#pragma once
// [InspectorTextBox(3, 10)]: a text field drawn as a box of at least 3 and at most 10 lines.
#include <cstdint>

#include "ScriptAPI/InspectorPropertyAttribute.h"
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class InspectorTextBoxAttribute : public InspectorPropertyAttribute
{
    SCRIPT_CLASS(InspectorTextBoxAttribute, InspectorPropertyAttribute);

public:
    void ctor(int32_t fewestLines, int32_t mostLines);

    int32_t minLines;
    int32_t maxLines;
};
} // namespace QuellinEngine
