#pragma once
// IntPair: two integers given to the constructor, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class IntPair : public System::Object
{
    SCRIPT_CLASS(IntPair, System::Object);

public:
    int32_t first;
    int32_t second;
    bool initialised;

    void ctor(int32_t a, int32_t b);
    void Reset();
};
} // namespace Game::ScriptAssembly
