#pragma once
// TileNeighborIndices: the indices of a tile's eight surrounding tiles (-1: none) and its own.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TileNeighborIndices : public System::Object
{
    SCRIPT_CLASS(TileNeighborIndices, System::Object);

public:
    int32_t left = -1;
    int32_t right = -1;
    int32_t bottom = -1;
    int32_t top = -1;
    int32_t bottomLeft = -1;
    int32_t bottomRight = -1;
    int32_t topLeft = -1;
    int32_t topRight = -1;
    int32_t own = -1;
};
} // namespace Game::ScriptAssembly
