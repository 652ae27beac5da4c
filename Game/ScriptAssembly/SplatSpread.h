#pragma once
// SplatSpread: how a splat entry spreads its weight over every splat prototype.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class SplatSpread : public System::Object
{
    SCRIPT_CLASS(SplatSpread, System::Object);

public:
    Ref<List<float>> weights;
    bool spread = false;
    bool expanded = false;
    float weightTotal = 0.0f;

    void ctor(int32_t count);
    void ComputeTotal();
};
} // namespace Game::ScriptAssembly
