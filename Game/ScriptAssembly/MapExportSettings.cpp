#include "Game/ScriptAssembly/MapExportSettings.h"

#include "Game/ScriptAssembly/ColorLayerCompositor.h"
#include "Game/ScriptAssembly/EditableText.h"
#include "Game/ScriptAssembly/GeoArea.h"
#include "Game/ScriptAssembly/GeoPoint.h"
#include "Game/ScriptAssembly/MapRegion.h"
#include "Game/ScriptAssembly/NamedPointList.h"
#include "Game/ScriptAssembly/TileCoord.h"
#include "Game/ScriptAssembly/TileCorners.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::MapExportSettings, "Game.ScriptAssembly", SCRIPT_FIELD(selected),
               SCRIPT_FIELD(showRegions), SCRIPT_FIELD(showTiles), SCRIPT_FIELD(showNames), SCRIPT_FIELD(showCenters),
               SCRIPT_FIELD(snapToTiles), SCRIPT_FIELD(square), SCRIPT_FIELD(exporting), SCRIPT_FIELD(showOverlay),
               SCRIPT_FIELD(overlayOpacity), SCRIPT_FIELD(overlayColor), SCRIPT_FIELD(entries), SCRIPT_FIELD(names),
               SCRIPT_FIELD(compositor), SCRIPT_FIELD(firstTile), SCRIPT_FIELD(lastTile), SCRIPT_FIELD(regions),
               SCRIPT_FIELD(pointLists), SCRIPT_FIELD(zoomLevels), SCRIPT_FIELD(tileSizes), SCRIPT_FIELD(minZoom),
               SCRIPT_FIELD(maxZoom), SCRIPT_FIELD(markedArea), SCRIPT_FIELD(snappedArea), SCRIPT_FIELD(tileCount),
               SCRIPT_FIELD(showGrid), SCRIPT_FIELD(markedCorners), SCRIPT_FIELD(snappedCorners),
               SCRIPT_FIELD(showFrame), SCRIPT_FIELD(quality), SCRIPT_FIELD(writeRaw), SCRIPT_FIELD(frameColor),
               SCRIPT_FIELD(markers), SCRIPT_FIELD(lineWidth), SCRIPT_FIELD(showMarkers), SCRIPT_FIELD(showLabels),
               SCRIPT_FIELD(labelOffset), SCRIPT_METHOD(BuildArray), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void MapExportSettings::ctor()
{
    entries = List<Ref<EditableText>>::New();
    compositor = ColorLayerCompositor::New();
    firstTile = TileCoord::New();
    lastTile = TileCoord::New();
    regions = List<Ref<MapRegion>>::New();
    pointLists = List<Ref<NamedPointList>>::New();
    zoomLevels = List<float>::New();
    tileSizes = List<float>::New();
    markedArea = GeoArea::New();
    snappedArea = GeoArea::New();
    tileCount = TileCoord::New();
    markedCorners = TileCorners::New();
    snappedCorners = TileCorners::New();
    markers = List<Ref<GeoPoint>>::New();
    BuildArray();
}

void MapExportSettings::BuildArray()
{
    const int32_t count = entries->get_Count();
    names = Array<Text>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*names)[i] = entries->get_Item(i)->caption;
}
} // namespace Game::ScriptAssembly
