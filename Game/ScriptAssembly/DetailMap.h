#pragma once
// DetailMap: the density map of one detail prototype, [row, column]; the generator makes the array.
// A two-dimensional array is not a stored field type: a clone starts without one.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class DetailMap : public System::Object
{
    SCRIPT_CLASS(DetailMap, System::Object);

public:
    Ref<scriptrt::Array2<int32_t>> values;
};
} // namespace Game::ScriptAssembly
