#pragma once
// BlankRecordD: a record without fields, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class BlankRecordD : public System::Object
{
    SCRIPT_CLASS(BlankRecordD, System::Object);

public:
};
} // namespace Game::ScriptAssembly
