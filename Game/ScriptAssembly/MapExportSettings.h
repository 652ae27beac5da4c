#pragma once
// MapExportSettings: the map viewer's settings for marked regions and their export: display
// switches, the overlay colour, the named export entries (their captions gathered in `names` by
// BuildArray), the colour-layer compositor, tile ranges, the regions' areas and corner tiles.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ColorLayerCompositor;
class GeoArea;
class MapRegion;
class NamedPointList;
class TileCorners;

class MapExportSettings : public System::Object
{
    SCRIPT_CLASS(MapExportSettings, System::Object);

public:
    int32_t selected = 4;
    bool showRegions = true;
    bool showTiles = true;
    bool showNames = true;
    bool showCenters = true;
    bool snapToTiles = true;
    bool square = true;
    bool exporting = false;
    bool showOverlay = true;
    float overlayOpacity = 0.65f;
    Color overlayColor = Color(127.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f, 1);
    Ref<List<Ref<EditableText>>> entries;
    Ref<Array<Text>> names;
    Ref<ColorLayerCompositor> compositor;
    Ref<TileCoord> firstTile;
    Ref<TileCoord> lastTile;
    Ref<List<Ref<MapRegion>>> regions;
    Ref<List<Ref<NamedPointList>>> pointLists;
    Ref<List<float>> zoomLevels;
    Ref<List<float>> tileSizes;
    int32_t minZoom = 8;
    int32_t maxZoom = 16;
    Ref<GeoArea> markedArea;
    Ref<GeoArea> snappedArea;
    Ref<TileCoord> tileCount;
    bool showGrid = true;
    Ref<TileCorners> markedCorners;
    Ref<TileCorners> snappedCorners;
    bool showFrame = true;
    int32_t quality = 100;
    bool writeRaw = true;
    Color frameColor = Color(1, 0, 0, 1);
    Ref<List<Ref<GeoPoint>>> markers;
    float lineWidth = 2.0f;
    bool showMarkers = true;
    bool showLabels = true;
    float labelOffset = 0.1f;

    void ctor();
    // `names` := the entries' captions, in list order.
    void BuildArray();
};
} // namespace Game::ScriptAssembly
