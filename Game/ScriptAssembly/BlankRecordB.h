#pragma once
// BlankRecordB: a record without fields, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class BlankRecordB : public System::Object
{
    SCRIPT_CLASS(BlankRecordB, System::Object);

public:
};
} // namespace Game::ScriptAssembly
