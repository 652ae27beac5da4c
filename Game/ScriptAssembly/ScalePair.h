#pragma once
// ScalePair: two scales, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ScalePair : public System::Object
{
    SCRIPT_CLASS(ScalePair, System::Object);

public:
    float first = 1.0f;
    float second = 1.0f;
};
} // namespace Game::ScriptAssembly
