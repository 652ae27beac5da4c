#pragma once
// IndexList: a list of indices.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class IndexList : public System::Object
{
    SCRIPT_CLASS(IndexList, System::Object);

public:
    Ref<List<int32_t>> values;

    void ctor();
};
} // namespace Game::ScriptAssembly
