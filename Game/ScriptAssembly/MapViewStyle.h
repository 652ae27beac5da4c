#pragma once
// MapViewStyle: display settings of the map viewer's panels. The geometry of the viewer reads none
// of them; they are the drawing code's.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class MapViewStyle : public System::Object
{
    SCRIPT_CLASS(MapViewStyle, System::Object);

public:
    bool showHeader = true;
    Ref<GuiColors> colors;
    bool showFrames = true;
    bool showShadows = true;
    bool showTitles = true;
    int32_t frameWidth = 2;
    bool showRows = true;
    bool showFooter = true;
    bool showCross = true;
    float fontSize = 5.0f;
    bool showGridA = true;
    bool showGridB = true;
    bool showGridC = true;
    bool showAxes = true;
    Ref<Array<Text>> captions;
    bool showNorth = true;
    bool showScale = true;
    bool showZoom = true;
    bool showCenter = true;
    bool showCursor = true;
    bool showTileNames = true;
    bool showRegionNames = true;
    bool showCoordinates = true;
    int32_t arrowWidth = 3;
    Vector2 arrowOffset = Vector2(2, 2);
    int32_t selectedPanel = -1;
    bool showLegend = true;
    bool showMarkers = true;
    bool showExport = true;
    int32_t labelAnchor = 1;
    // Left unset by the constructor.
    float panelWidth;
    Rect lastRect;

    void ctor();
};
} // namespace Game::ScriptAssembly
