#pragma once
// TerritoryData: one territory of a campaign map, kept in the central state's `territories` at
// index = id and saved with the campaign. It is a level record, so that the attacked territory
// can stand as the selected level and the battle set-up loads its scene (`sceneName`).
//
//     Ref<TerritoryData> data = ShipFactory::get_Instance()->CreateTerritoryData(3, 0);
//     bool enemy = data->owner != state->currentPlayerIndex;
//
// A territory row of a campaign table (one line of text, cells split at ','; lists inside a cell
// split at ';', empty cells give empty lists):
//
//     id,owner,income,transports,neighbours,port,slots0,slots1,slots2,defences,name,scene,second
//
// `slots0`..`slots2` are the ship slot rows for difficulties 0-2 (ship types, 0 an empty slot);
// the slot table is as wide as the longest row. `name`, `scene` and `second` may be empty.
#include <cstdint>

#include "Game/Records/LevelRecord.h"

namespace Game
{
class TerritoryData : public LevelRecord
{
    SCRIPT_CLASS(TerritoryData, LevelRecord);

public:
    // The fixed defences' unit kinds.
    static constexpr int32_t kCoastalBattery = 3;
    static constexpr int32_t kMinefield = 5;

    int32_t id;
    int32_t owner; // player index
    int32_t income;
    int32_t transportsNeeded; // transports a capture needs; below 1 any win settles it
    scriptrt::Ref<scriptrt::Array<int32_t>> neighbours;
    bool hasPort;
    bool scouted;
    // [difficulty][slot]: 0 empty, else a ship type; every row as wide as the table. Rows of rows
    // rather than a two-dimensional array, so that the slot's JSON text holds them.
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<scriptrt::Array<int32_t>>>> shipSlots;
    scriptrt::Ref<scriptrt::Array<int32_t>> defenceKinds;
    int32_t side;          // the campaign side the territory belongs to; 0 unset
    int32_t purchaseCount; // ships bought at its port
    scriptrt::Ref<System::String> displayName;
    scriptrt::Ref<System::String> secondText;
    // The computer opponent's own: the value it adds to the territory, and transports it asked for.
    int32_t bonusValue;
    int32_t transportRequests;

    // The form a converted save gets: one transport needed, nothing else counted yet.
    void ctor()
    {
        LevelRecord::ctor();
        transportsNeeded = 1;
        income = 0;
        purchaseCount = 0;
        bonusValue = 0;
    }

    // The lower-cased name of a campaign side ("atlantic" for 1, "pacific" for 2, "" otherwise):
    // the start of every localization term of the side's territories.
    static scriptrt::Ref<System::String> SideTermName(int32_t side);
    // The territory term: side name, "_", id ("atlantic_4").
    scriptrt::Ref<System::String> TermName();
    // The record one table row gives; null (with an error logged) for a row that does not parse.
    static scriptrt::Ref<TerritoryData> FromRow(scriptrt::Ref<System::String> row);
    // Ship slots of `difficulty` that hold a ship.
    int32_t SlotShipCount(int32_t difficulty);
    // The slot table's rows (difficulties), its width, and one slot (0 outside the table).
    int32_t SlotRowCount();
    int32_t SlotWidth();
    int32_t SlotAt(int32_t difficulty, int32_t slot);
    // A table of `rows` empty rows of `width` slots.
    static scriptrt::Ref<scriptrt::Array<scriptrt::Ref<scriptrt::Array<int32_t>>>> NewSlotTable(int32_t rows,
                                                                                                int32_t width);
};
} // namespace Game
