#include "Game/ScriptAssembly/MapViewMode.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::MapViewMode, "Game.ScriptAssembly", SCRIPT_FIELD(locked), SCRIPT_FIELD(modeA),
               SCRIPT_FIELD(modeB), SCRIPT_FIELD(modeC), SCRIPT_FIELD(showPanels), SCRIPT_FIELD(sizeA),
               SCRIPT_FIELD(offsetA), SCRIPT_FIELD(sizeB), SCRIPT_FIELD(offsetB), SCRIPT_FIELD(showGrid),
               SCRIPT_FIELD(showLabels), SCRIPT_FIELD(offsetC), SCRIPT_FIELD(offsetD), SCRIPT_METHOD(SelectModeA),
               SCRIPT_METHOD(SelectModeC), SCRIPT_METHOD(SelectModeB), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void MapViewMode::SelectModeA()
{
    modeA = true;
    modeB = false;
    modeC = false;
}

void MapViewMode::SelectModeC()
{
    modeC = true;
    modeA = false;
    modeB = false;
}

void MapViewMode::SelectModeB()
{
    modeB = true;
    modeA = false;
    modeC = false;
}
} // namespace Game::ScriptAssembly
