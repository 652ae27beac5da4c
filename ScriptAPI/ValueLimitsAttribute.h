#pragma once
// [ValueLimits(0, 1)]: the smallest and largest value the inspector lets a numeric field take.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class ValueLimitsAttribute : public System::Attribute
{
    SCRIPT_CLASS(ValueLimitsAttribute, System::Attribute);

public:
    void ctor(float minimum, float maximum);

    float min;
    float max;
};
} // namespace QuellinEngine
