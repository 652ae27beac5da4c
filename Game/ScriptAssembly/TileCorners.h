#pragma once
// TileCorners: the tiles at the four corners of a marked region.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TileCorners : public System::Object
{
    SCRIPT_CLASS(TileCorners, System::Object);

public:
    Ref<TileCoord> upperLeft;
    Ref<TileCoord> upperRight;
    Ref<TileCoord> lowerLeft;
    Ref<TileCoord> lowerRight;

    void ctor();
};
} // namespace Game::ScriptAssembly
