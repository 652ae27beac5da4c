#pragma once
// UnitPlaceholder: one unit position of a fleet group. A player's fleet is placed on the group's
// placeholders (the `preferredSlot` ones offered first to its priority ships); a scenario fleet is
// made by the placeholders themselves, each from its own `data` (`useGivenData`) or from data the
// set-up creates for its `kind`, `typeId` and `ownerIndex`. Disabled (`enabled` clear) placeholders
// make nothing.
//
//     Ref<UnitPlaceholder> slot = child->AddComponent<UnitPlaceholder>();
//     slot->kind = 2; slot->typeId = 3; slot->ownerIndex = 1; slot->enabled = true;
#include <cstdint>

#include "Game/Records/ShipData.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class UnitPlaceholder : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(UnitPlaceholder, QuellinEngine::CodeBehaviour);

public:
    int32_t kind;
    int32_t typeId;
    int32_t ownerIndex;
    bool useGivenData;
    Ref<ShipData> data;
    bool enabled;
    bool preferredSlot;
};
} // namespace Game
