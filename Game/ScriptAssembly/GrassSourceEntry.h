#pragma once
// GrassSourceEntry: one detail prototype of a grass import layer.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GrassSourceEntry : public System::Object
{
    SCRIPT_CLASS(GrassSourceEntry, System::Object);

public:
    int32_t gridIndex;
    float strength;
};
} // namespace Game::ScriptAssembly
