#pragma once
// FoldoutState: whether a panel section is open, and its label.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class FoldoutState : public System::Object
{
    SCRIPT_CLASS(FoldoutState, System::Object);

public:
    bool open = true;
    Text label;

    void ctor();
};
} // namespace Game::ScriptAssembly
