// Tile file names and terrain areas: numbering, path splitting, grid snapping and captions.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"

namespace
{
using namespace Game::ScriptAssembly;

TEST(TileFileName, NumbersTilesWithPaddedNumbersAndTheStartOffsets)
{
    Ref<TileFileName> names = TileFileName::New();
    names->digits = 3;
    names->pattern = "{x}_{y}"_s;
    names->directory = "tiles"_s;
    names->baseName = "height"_s;
    EXPECT_EQ(names->GetPath(4, 12, 0)->ToUTF8(), "tiles/height004_012.raw");
    names->startX = 1;
    names->pattern = "{x}-{y}-{n}"_s;
    EXPECT_EQ(names->GetPath(4, 12, 0)->ToUTF8(), "tiles/height005-012-001.raw");
    names->objectName = "Terrain 001"_s;
    names->pattern = "{n}"_s;
    names->UpdateBaseName(); // the start numbering (1) padded to 001 is removed
    EXPECT_EQ(names->plainName->ToUTF8(), "Terrain ");
    EXPECT_EQ(names->GetName(0, 0, 2)->ToUTF8(), "Terrain 003");
}

TEST(TileFileName, SetPathSplitsAChosenPathAndDropsItsNumbering)
{
    Ref<TileFileName> names = TileFileName::New();
    names->directory = "keep"_s;
    names->path = System::String::Empty();
    EXPECT_FALSE(names->SetPath());
    EXPECT_EQ(names->directory->ToUTF8(), "keep");
    EXPECT_EQ(names->baseName->ToUTF8(), "tile");

    names->path = "/data/maps/island1.png"_s; // "1": the numbering of the start numbers
    EXPECT_TRUE(names->SetPath());
    EXPECT_EQ(names->directory->ToUTF8(), "/data/maps");
    EXPECT_EQ(names->baseName->ToUTF8(), "island");
    EXPECT_EQ(names->extension->ToUTF8(), ".png");
    EXPECT_EQ(names->GetPath(0, 0, 0)->ToUTF8(), "/data/maps/island1.png"); // numbered once

    names->digits = 0;
    names->UpdateExample();
    EXPECT_EQ(names->digits, 1);
    EXPECT_EQ(names->example->ToUTF8(), "1");
}

TEST(TerrainArea, SnapToGridRoundsEachEdgeHalvesToEven)
{
    Ref<TerrainArea> area = TerrainArea::New();
    area->gridStepX = 10;
    area->gridStepY = 10;
    const Rect snapped = area->SnapToGrid(Rect::MinMaxRect(14.9f, 25, 35, 35));
    EXPECT_FLOAT_EQ(snapped.get_xMin(), 10);
    EXPECT_FLOAT_EQ(snapped.get_xMax(), 40);
    EXPECT_FLOAT_EQ(snapped.get_yMin(), 20); // 2.5 rounds to the even 2
    EXPECT_FLOAT_EQ(snapped.get_yMax(), 40);
    EXPECT_EQ(area->area, Rect(0, 0, 0, 0)); // the record is unchanged
}

TEST(TerrainArea, RestoredAreasCaptionAsUnchangedWithTheChoicesSuffix)
{
    Ref<TerrainArea> area = TerrainArea::New();
    area->previousArea = Rect(0, 0, 512, 512);
    area->area = Rect(0, 0, 256, 256);
    area->UpdateLabels();
    const std::string changed = area->stateCaption->ToUTF8();
    area->RestoreArea();
    area->UpdateLabels();
    const std::string same = area->stateCaption->ToUTF8();
    EXPECT_NE(changed, same);
    EXPECT_EQ(area->area, area->previousArea);
    // Each choice 0-7 has its own suffixes; 8 leaves the plain texts.
    std::set<std::string> states, choices;
    for (int32_t choice = 0; choice <= 8; ++choice)
    {
        area->resolutionChoice = choice;
        area->UpdateLabels();
        EXPECT_EQ(area->stateCaption->ToUTF8().rfind(same.substr(0, same.find(' ')), 0), 0u);
        states.insert(area->stateCaption->ToUTF8());
        choices.insert(area->choiceCaption->ToUTF8());
    }
    EXPECT_EQ(states.size(), 9u);
    EXPECT_EQ(choices.size(), 9u);
}
} // namespace
