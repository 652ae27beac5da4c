#include "Game/ScriptAssembly/TerrainArea.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::TerrainArea, "Game.ScriptAssembly", SCRIPT_FIELD(enabled), SCRIPT_FIELD(area),
               SCRIPT_FIELD(placementRect), SCRIPT_FIELD(previousArea), SCRIPT_FIELD(rotationCenter),
               SCRIPT_FIELD(imageOffset), SCRIPT_FIELD(rotation), SCRIPT_FIELD(rotated), SCRIPT_FIELD(firstOption),
               SCRIPT_FIELD(secondOption), SCRIPT_FIELD(resolution), SCRIPT_FIELD(gridStepX), SCRIPT_FIELD(gridStepY),
               SCRIPT_FIELD(extentX), SCRIPT_FIELD(extentZ), SCRIPT_FIELD(gridStepCopyX), SCRIPT_FIELD(gridStepCopyY),
               SCRIPT_FIELD(resolutionChoice), SCRIPT_FIELD(stateCaption), SCRIPT_FIELD(choiceCaption),
               SCRIPT_FIELD(firstSize), SCRIPT_FIELD(secondSize), SCRIPT_FIELD(thirdSize), SCRIPT_METHOD(RestoreArea),
               SCRIPT_METHOD(SnapToGrid), SCRIPT_METHOD(UpdateLabels), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
namespace
{
const char* const kStateSuffixes[] = {" (no resolution)", " (heights)", " (splat map)",   " (trees)",
                                      " (grass)",         " (objects)", " (world units)", " (fixed step)"};
const char* const kChoiceSuffixes[] = {": choose a resolution", ": heightmap samples", ": alphamap samples",
                                       ": tree samples",        ": grass samples",     ": object samples",
                                       ": world units",         ": fixed step"};
} // namespace

void TerrainArea::RestoreArea()
{
    area = previousArea;
}

Rect TerrainArea::SnapToGrid(Rect r)
{
    r.set_xMin(QuellinEngine::Mathf::Round(r.get_xMin() / gridStepX) * gridStepX);
    r.set_xMax(QuellinEngine::Mathf::Round(r.get_xMax() / gridStepX) * gridStepX);
    r.set_yMin(QuellinEngine::Mathf::Round(r.get_yMin() / gridStepY) * gridStepY);
    r.set_yMax(QuellinEngine::Mathf::Round(r.get_yMax() / gridStepY) * gridStepY);
    return r;
}

void TerrainArea::UpdateLabels()
{
    const bool same = area == previousArea;
    stateCaption = same ? "Area applied"_s : "Area changed"_s;
    choiceCaption = same ? "Apply"_s : "Apply the new area"_s;
    if (resolutionChoice >= 0 && resolutionChoice <= 7)
    {
        stateCaption = System::String::Concat(stateCaption, System::String::FromUTF8(kStateSuffixes[resolutionChoice]));
        choiceCaption =
            System::String::Concat(choiceCaption, System::String::FromUTF8(kChoiceSuffixes[resolutionChoice]));
    }
}
} // namespace Game::ScriptAssembly
