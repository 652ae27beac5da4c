#include "Game/ScriptAssembly/MapViewStyle.h"

#include "Game/ScriptAssembly/GuiColors.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::MapViewStyle, "Game.ScriptAssembly", SCRIPT_FIELD(showHeader),
               SCRIPT_FIELD(colors), SCRIPT_FIELD(showFrames), SCRIPT_FIELD(showShadows), SCRIPT_FIELD(showTitles),
               SCRIPT_FIELD(frameWidth), SCRIPT_FIELD(showRows), SCRIPT_FIELD(showFooter), SCRIPT_FIELD(showCross),
               SCRIPT_FIELD(fontSize), SCRIPT_FIELD(showGridA), SCRIPT_FIELD(showGridB), SCRIPT_FIELD(showGridC),
               SCRIPT_FIELD(showAxes), SCRIPT_FIELD(captions), SCRIPT_FIELD(showNorth), SCRIPT_FIELD(showScale),
               SCRIPT_FIELD(showZoom), SCRIPT_FIELD(showCenter), SCRIPT_FIELD(showCursor), SCRIPT_FIELD(showTileNames),
               SCRIPT_FIELD(showRegionNames), SCRIPT_FIELD(showCoordinates), SCRIPT_FIELD(arrowWidth),
               SCRIPT_FIELD(arrowOffset), SCRIPT_FIELD(selectedPanel), SCRIPT_FIELD(showLegend),
               SCRIPT_FIELD(showMarkers), SCRIPT_FIELD(showExport), SCRIPT_FIELD(labelAnchor), SCRIPT_FIELD(panelWidth),
               SCRIPT_FIELD(lastRect), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void MapViewStyle::ctor()
{
    colors = GuiColors::New();
    captions = Array<Text>::New(5);
    (*captions)[0] = "Map"_s;
    (*captions)[1] = "Regions"_s;
    (*captions)[2] = "Tiles"_s;
    (*captions)[3] = "Export"_s;
    (*captions)[4] = "Markers"_s;
}
} // namespace Game::ScriptAssembly
