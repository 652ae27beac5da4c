#pragma once
// [InspectorCount(5)]: how many entries the inspector shows of an array field at once.
#include <cstdint>

#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class InspectorCountAttribute : public System::Attribute
{
    SCRIPT_CLASS(InspectorCountAttribute, System::Attribute);

public:
    void ctor(int32_t value);

    int32_t count;
};
} // namespace QuellinEngine
