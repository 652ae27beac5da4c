#pragma once
// ListRecord: one list, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ListRecord : public System::Object
{
    SCRIPT_CLASS(ListRecord, System::Object);

public:
    Ref<List<int32_t>> values;

    void ctor();
};
} // namespace Game::ScriptAssembly
