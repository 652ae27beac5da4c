#pragma once
// ScaleRecordA: one scale value.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ScaleRecordA : public System::Object
{
    SCRIPT_CLASS(ScaleRecordA, System::Object);

public:
    int32_t reserved;
    float value = 1.0f;
};
} // namespace Game::ScriptAssembly
