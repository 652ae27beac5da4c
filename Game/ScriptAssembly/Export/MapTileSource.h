#pragma once
// MapTileSource: where the map exporter gets its imagery: square RGB tiles of the Web-Mercator
// tile grid at a zoom level. Map imagery comes from outside the system; a source answers tiles
// from whatever it has (ProceduralMapTiles makes them up).
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class MapTileSource : public System::Object
{
    SCRIPT_CLASS(MapTileSource, System::Object);

public:
    // Tile side in pixels.
    int32_t tileSize = 256;

    // The tile in column x, row y (from the north-west corner of the map) at the zoom: tileSize
    // rows from north to south of tileSize pixels from west to east, 3 bytes (R, G, B) each.
    virtual Ref<Array<uint8_t>> GetTile(int32_t x, int32_t y, int32_t zoom) = 0;
};
} // namespace Game::ScriptAssembly
