#pragma once
// PlacementBox: the box the placement checks fill (the generator keeps one as a scratch box and
// adds copies to its box lists): its centre, rotation, size (x the radius of a round check) and
// the two values stored with it.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class PlacementBox : public System::Object
{
    SCRIPT_CLASS(PlacementBox, System::Object);

public:
    Vector3 position;
    Vector3 rotation;
    Vector3 size;
    int32_t valueA;
    int32_t valueB;
};
} // namespace Game::ScriptAssembly
