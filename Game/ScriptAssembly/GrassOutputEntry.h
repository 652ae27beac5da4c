#pragma once
// GrassOutputEntry: one grass entry: the detail prototype it writes.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GrassOutputEntry : public System::Object
{
    SCRIPT_CLASS(GrassOutputEntry, System::Object);

public:
    bool flagA = false;
    bool flagB = true;
    int32_t prototypeIndex = 0;
};
} // namespace Game::ScriptAssembly
