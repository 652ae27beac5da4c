#pragma once
// EditableText: a caption edited in place: the text being edited, the text shown, and whether the field is open.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class EditableText : public System::Object
{
    SCRIPT_CLASS(EditableText, System::Object);

public:
    Text value;
    Text caption;
    bool editing = false;

    void ctor();
};
} // namespace Game::ScriptAssembly
