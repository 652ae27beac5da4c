#pragma once
// BlankRecordA: a record without fields, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class BlankRecordA : public System::Object
{
    SCRIPT_CLASS(BlankRecordA, System::Object);

public:
};
} // namespace Game::ScriptAssembly
