#pragma once
// TreeSourceEntry: one prototype slot of a tree import layer.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TreeSourceEntry : public System::Object
{
    SCRIPT_CLASS(TreeSourceEntry, System::Object);

public:
    int32_t prototypeIndex;
    float probability;
    float scale;
};
} // namespace Game::ScriptAssembly
