#pragma once
// BlankRecordC: a record without fields, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class BlankRecordC : public System::Object
{
    SCRIPT_CLASS(BlankRecordC, System::Object);

public:
};
} // namespace Game::ScriptAssembly
