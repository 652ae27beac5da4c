#pragma once
// [SharedBetweenAnimators]: one instance of a state machine behaviour serves every animator.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class SharedBetweenAnimatorsAttribute : public System::Attribute
{
    SCRIPT_CLASS(SharedBetweenAnimatorsAttribute, System::Attribute);
};
} // namespace QuellinEngine
