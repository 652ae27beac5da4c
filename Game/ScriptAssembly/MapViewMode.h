#pragma once
// MapViewMode: the map viewer's three-way view mode and the sizes and offsets of its panels; sizeB.x
// is the row height of the viewer's row lists.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class MapViewMode : public System::Object
{
    SCRIPT_CLASS(MapViewMode, System::Object);

public:
    bool locked = false;
    bool modeA = false;
    bool modeB = false;
    bool modeC = false;
    bool showPanels = true;
    Vector2 sizeA = Vector2(40, 40);
    Vector2 offsetA = Vector2(0, 0);
    Vector2 sizeB = Vector2(40, 40);
    Vector2 offsetB = Vector2(0, 0);
    bool showGrid = true;
    bool showLabels = true;
    Vector2 offsetC = Vector2(0, 0);
    Vector2 offsetD = Vector2(0, 0);

    void SelectModeA();
    void SelectModeC();
    void SelectModeB();
};
} // namespace Game::ScriptAssembly
