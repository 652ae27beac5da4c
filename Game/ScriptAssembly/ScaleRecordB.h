#pragma once
// ScaleRecordB: one scale value, laid out as ScaleRecordA.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ScaleRecordB : public System::Object
{
    SCRIPT_CLASS(ScaleRecordB, System::Object);

public:
    int32_t reserved;
    float value = 1.0f;
};
} // namespace Game::ScriptAssembly
