#pragma once
// BlankRecordE: a record without fields, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class BlankRecordE : public System::Object
{
    SCRIPT_CLASS(BlankRecordE, System::Object);

public:
};
} // namespace Game::ScriptAssembly
