#pragma once
// ShipExtraData: a ship's captain, the extra option of its ship data: a faction, a name, a cost in
// captain points (also the captain's level and initiative; 50 from the constructor), whether the
// fleet builder may offer the captain, and the power-up kinds the captain brings (each an id from
// 1; created empty by whoever builds the captain, null from the constructor).
//
//     Ref<ShipExtraData> captain = ShipExtraData::New();   // cost 50, items null
//     captain->items = List<int32_t>::New();
//
// `cost` is an int game value: the JSON front end writes it as a one-member object.
#include <cstdint>

#include "Game/Foundation/GameValues.h"
#include "Generated/GameNames.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
class ShipExtraData : public System::Object
{
    SCRIPT_CLASS(ShipExtraData, System::Object);

public:
    static constexpr int32_t kDefaultCost = 50;

    Faction nation;
    scriptrt::Ref<System::String> name;
    IntValue cost;
    bool available;
    scriptrt::Ref<System::Collections::Generic::List<int32_t>> items;

    void ctor() { cost = kDefaultCost; }
};
} // namespace Game
