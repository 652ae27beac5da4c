#pragma once
// TileSelection: a selection of map tiles: its corner tiles, its region and its centre.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TileSelection : public System::Object
{
    SCRIPT_CLASS(TileSelection, System::Object);

public:
    Ref<TileCoord> upperLeftTile;
    Ref<TileCoord> lowerRightTile;
    Ref<GeoArea> area;
    Ref<GeoPoint> centre;

    void ctor();
};
} // namespace Game::ScriptAssembly
