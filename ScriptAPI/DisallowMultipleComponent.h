#pragma once
// [DisallowMultipleComponent]: a game object holds at most one behaviour of the class.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class DisallowMultipleComponent : public System::Attribute
{
    SCRIPT_CLASS(DisallowMultipleComponent, System::Attribute);
};
} // namespace QuellinEngine
