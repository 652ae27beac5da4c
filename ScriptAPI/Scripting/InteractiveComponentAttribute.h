#pragma once
// [InteractiveComponent]: marks a UI component class that takes pointer input of its own (the
// scroll view and the selectable base); seen only through reflection.
#include "scriptrt/Corlib.h"

namespace QuellinEngine::Scripting
{
class InteractiveComponentAttribute : public System::Attribute
{
    SCRIPT_CLASS(InteractiveComponentAttribute, System::Attribute);
};
} // namespace QuellinEngine::Scripting
