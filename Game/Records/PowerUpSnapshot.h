#pragma once
// The battle snapshot's small records, stored with the engine's JSON utility:
// - PowerUpSnapshot: one power-up pickup: its kind, its world position and the player index that
//   collected it (-1: not collected).
// - PlayerUnitIndexes: for one player, the crate-list indices of the power-ups that player holds,
//   in the order of its `powerUps`.
// Members missing from a stored text keep their constructed values (a snapshot: kind 0, the
// origin, collected by -1).
//
//     Ref<PowerUpSnapshot> crate = PowerUpSnapshot::FromObject(manager->crates->get_Item(0));
//     Ref<String> json = JsonUtility::ToJson(snapshot);
//     Ref<PowerUpSnapshot> back = JsonUtility::FromJson<PowerUpSnapshot>(json);
#include <cstdint>

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"

namespace Game
{
class PowerUpSnapshot : public System::Object
{
    SCRIPT_CLASS(PowerUpSnapshot, System::Object);

public:
    int32_t kind;
    QuellinEngine::Vector3 position;
    int32_t collectedBy;

    void ctor() { collectedBy = -1; }

    // The snapshot of a crate object: its pickup component's `kind` and `collectedBy` and the
    // object's world position. A null object, or one without the pickup component (the battle's
    // `PowerUp`, found by its class name: the battle library sits above these records), raises
    // ArgumentException naming it.
    static scriptrt::Ref<PowerUpSnapshot> FromObject(scriptrt::Ref<QuellinEngine::GameObject> pickup);
    // The class name of the pickup component FromObject reads.
    static scriptrt::Ref<System::String> PickupComponentName();
};

class PlayerUnitIndexes : public System::Object
{
    SCRIPT_CLASS(PlayerUnitIndexes, System::Object);

public:
    int32_t playerIndex;
    scriptrt::Ref<scriptrt::Array<int32_t>> unitIndexes;

    void ctor() {}
};
} // namespace Game
