#pragma once
// [NativeBacked]: marks a script API type whose state lives in a native engine object; seen
// only through reflection.
#include "scriptrt/Corlib.h"

namespace QuellinEngine::Scripting
{
class NativeBackedAttribute : public System::Attribute
{
    SCRIPT_CLASS(NativeBackedAttribute, System::Attribute);
};
} // namespace QuellinEngine::Scripting
