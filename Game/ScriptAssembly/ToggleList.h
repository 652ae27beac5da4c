#pragma once
// ToggleList: a flag, a list and a list of flags, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ToggleList : public System::Object
{
    SCRIPT_CLASS(ToggleList, System::Object);

public:
    bool enabled = true;
    Ref<List<int32_t>> values;
    Ref<List<bool>> flags;

    void ctor();
};
} // namespace Game::ScriptAssembly
