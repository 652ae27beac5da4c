#pragma once
// FleetGroupMarker: marks a fleet group of a battle scene (an object with the fleet-group tag whose
// children carry the UnitPlaceholders of the group's unit positions). A `preferred` group is the
// one kept for the selected level's special player in a campaign battle; `onlineSlots` are the
// ship positions of an online match, indexed by a ship's start slot.
//
//     group->AddComponent<FleetGroupMarker>()->preferred = true;
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Array.h"

namespace Game
{
using scriptrt::Ref;

class FleetGroupMarker : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FleetGroupMarker, QuellinEngine::CodeBehaviour);

public:
    bool preferred;
    Ref<scriptrt::Array<Ref<QuellinEngine::Transform>>> onlineSlots;
};
} // namespace Game
