#pragma once
// ShipNameData: one entry of the ship-name list: the name a new ship of a faction and ship type may
// get. It derives from ShipData and keeps that constructor's values; only its own three fields
// are used.
//
//     Ref<ShipNameData> entry = ShipNameData::New();
//     entry->nation = Faction::Brevik; entry->shipTypeId = ShipType::Cruiser; entry->shipName = "Nordkapp"_s;
#include "Game/Records/ShipData.h"
#include "Generated/GameNames.h"
#include "scriptrt/String.h"

namespace Game
{
class ShipNameData : public ShipData
{
    SCRIPT_CLASS(ShipNameData, ShipData);

public:
    Faction nation;
    ShipType shipTypeId;
    scriptrt::Ref<System::String> shipName;
};
} // namespace Game
