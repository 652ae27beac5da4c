#pragma once
// ExtraUnitMarker: where a unit that is not a ship (kinds 3-5) is put in a battle scene (an object
// with the extra-unit tag). In a scenario battle an enabled marker also makes such a unit for its
// owner when no fleet brought one; a marker with `everyBattle` set makes its unit in any battle
// its owner takes part in (the Coast's batteries ashore), scenario or not.
//
//     Ref<ExtraUnitMarker> marker = object->AddComponent<ExtraUnitMarker>();
//     marker->kind = 5; marker->ownerIndex = 1; marker->enabled = true;
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class ExtraUnitMarker : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ExtraUnitMarker, QuellinEngine::CodeBehaviour);

public:
    int32_t kind;
    int32_t ownerIndex;
    bool enabled;
    bool everyBattle;
};
} // namespace Game
