#pragma once
// LevelRecord: one level (a territory of the campaign list, or a level the ship factory builds
// from the mission table). The fields here are those the territory list fills; the constructor
// leaves every field zero, false or null.
//
//     levelKey      the territory's text (column 0)
//     levelIndex    the mission number (column 1)
//     column2-4     three further whole numbers (columns 2 to 4)
//     column5       a list of whole numbers (column 5)
//     sceneName     the map's scene name (column 6)
//     column7       a flag (column 7)
//     powerUpKinds  the power-up kinds of the territory (column 9; column 8 is not read)
//
// The ship factory's levels (mission table) add: column10, kind3Count, unitGrid (unit kinds per
// group, 3 rows of 12), extraUnitKinds (the special units) and modeGroup (1 or 2).
#include <cstdint>

#include "Generated/GameNames.h"
#include "scriptrt/Array.h"
#include "scriptrt/String.h"

namespace Game
{
class LevelRecord : public System::Object
{
    SCRIPT_CLASS(LevelRecord, System::Object);

public:
    int32_t levelIndex;
    int32_t column2;
    scriptrt::Ref<System::String> levelKey;
    int32_t column3;
    int32_t column4;
    scriptrt::Ref<System::String> sceneName;
    scriptrt::Ref<scriptrt::Array<int32_t>> column5;
    bool column7;
    scriptrt::Ref<scriptrt::Array<PowerUpKind>> powerUpKinds;
    int32_t column10;
    int32_t kind3Count;
    scriptrt::Ref<scriptrt::Array2<int32_t>> unitGrid;
    scriptrt::Ref<scriptrt::Array<int32_t>> extraUnitKinds;
    int32_t modeGroup;
    // The player who takes the preferred fleet group in a campaign battle (not a table column).
    int32_t specialPlayerIndex;

    void ctor() {}
};
} // namespace Game
