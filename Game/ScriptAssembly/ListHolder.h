#pragma once
// ListHolder: one list, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ListHolder : public System::Object
{
    SCRIPT_CLASS(ListHolder, System::Object);

public:
    Ref<List<int32_t>> values;

    void ctor();
};
} // namespace Game::ScriptAssembly
