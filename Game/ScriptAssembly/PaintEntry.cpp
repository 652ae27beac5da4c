#include "Game/ScriptAssembly/PaintEntry.h"

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include <cmath>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"
#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/Renderer.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(Game::ScriptAssembly::PaintEntry, "Game.ScriptAssembly", SCRIPT_FIELD(enabled), SCRIPT_FIELD(positions),
               SCRIPT_FIELD(blendMode), SCRIPT_FIELD(cellX), SCRIPT_FIELD(cellY), SCRIPT_FIELD(cellOriginX),
               SCRIPT_FIELD(cellOriginY), SCRIPT_FIELD(cellWidth), SCRIPT_FIELD(cellHeight),
               SCRIPT_FIELD(halfCellWidth), SCRIPT_FIELD(halfCellHeight), SCRIPT_FIELD(cellsX), SCRIPT_FIELD(cellsY),
               SCRIPT_FIELD(stepX), SCRIPT_FIELD(stepY), SCRIPT_FIELD(scaleMin), SCRIPT_FIELD(scaleMax),
               SCRIPT_FIELD(flagA), SCRIPT_FIELD(flagB), SCRIPT_FIELD(flagC), SCRIPT_FIELD(flagD), SCRIPT_FIELD(flagE),
               SCRIPT_FIELD(tint), SCRIPT_FIELD(brightness), SCRIPT_FIELD(rotation), SCRIPT_FIELD(rotationMin),
               SCRIPT_FIELD(rotationMax), SCRIPT_FIELD(ranges), SCRIPT_FIELD(stamp), SCRIPT_FIELD(count),
               SCRIPT_FIELD(done), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void PaintEntry::ctor()
{
    positions = List<Vector2>::New();
    ranges = ColorRangeSet::New(0, false);
}

} // namespace Game::ScriptAssembly
