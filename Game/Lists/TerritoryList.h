#pragma once
// TerritoryList: the territory list's loading, without a behaviour of its own (nothing in the game
// loads it at start-up; a scene component that wants it calls Load or Parse).
//
//     Ref<Array<Ref<LevelRecord>>> levels = TerritoryList::Parse(text);   // also stored
//
// Rows (after the header row): text, mission number, three whole numbers, a list of whole numbers,
// the map's scene name, a flag, an unread column, and a list of power-up kinds. Each record is made
// first and its columns read in order, so a row of nine cells fails at column 9 with columns 0 to
// 7 already read. Blank whole numbers and flags (empty or a single space) read as 0 and false.
// A malformed row stops the load with the class library's exception and nothing is stored; a
// missing asset logs the territory list's error and the earlier array stays.
#include "Game/Records/LevelRecord.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
class TerritoryList : public System::Object
{
    SCRIPT_CLASS(TerritoryList, System::Object);

public:
    using Entries = scriptrt::Array<scriptrt::Ref<LevelRecord>>;

    static scriptrt::Ref<Entries> Load();
    static scriptrt::Ref<Entries> Parse(scriptrt::Ref<System::String> text);
    // Fills `record` from the row's columns in order: the per-row step of Parse, public so that
    // other loaders of the list share it. A failing column leaves the earlier ones filled.
    static void FillRecord(scriptrt::Ref<LevelRecord> record,
                           scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::String>>> cells);
    // The enumeration-list parsers of the territory columns: power-up kinds (column 9) and ship
    // types (no column of the list holds ship types today).
    static scriptrt::Ref<System::Collections::Generic::List<ShipType>> ParseShipTypeList(
        scriptrt::Ref<System::String> cell);
    static scriptrt::Ref<System::Collections::Generic::List<PowerUpKind>> ParsePowerUpList(
        scriptrt::Ref<System::String> cell);
};
} // namespace Game
