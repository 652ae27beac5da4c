#pragma once
// EmptyRecord: a record without fields, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class EmptyRecord : public System::Object
{
    SCRIPT_CLASS(EmptyRecord, System::Object);

public:
};
} // namespace Game::ScriptAssembly
