// Territory records from the campaign tables: the row form, its failures, and the ship factory's
// territory data by (id, map).
#include <string>

#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Tests/Support/LogRecorder.h"

namespace CampaignTest
{
namespace
{
using Game::TerritoryData;
using System::String;

class TerritoryDataTest : public CampaignScene
{
};
} // namespace

TEST_F(TerritoryDataTest, ARowGivesEveryMember)
{
    Ref<TerritoryData> d = TerritoryData::FromRow("5,1,60,2,3;4,1,2;2,7,2;3;7;7,3;5,Enemy Port,Harbour,convoy\r"_s);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id, 5);
    EXPECT_EQ(d->owner, 1);
    EXPECT_EQ(d->income, 60);
    EXPECT_EQ(d->transportsNeeded, 2);
    ASSERT_EQ(d->neighbours->get_Length(), 2);
    EXPECT_EQ((*d->neighbours)[1], 4);
    EXPECT_TRUE(d->hasPort);
    EXPECT_EQ(d->SlotRowCount(), 3);
    EXPECT_EQ(d->SlotWidth(), 4); // the longest row
    EXPECT_EQ(d->SlotShipCount(0), 2);
    EXPECT_EQ(d->SlotShipCount(1), 1);
    EXPECT_EQ(d->SlotShipCount(2), 4);
    EXPECT_EQ(d->SlotShipCount(3), 0);
    EXPECT_EQ(d->SlotAt(1, 1), 0);
    ASSERT_EQ(d->defenceKinds->get_Length(), 2);
    EXPECT_EQ(d->displayName->ToUTF8(), "Enemy Port");
    EXPECT_EQ(d->sceneName->ToUTF8(), "Harbour");
    EXPECT_EQ(d->secondText->ToUTF8(), "convoy");
    d->side = 2;
    EXPECT_EQ(d->TermName()->ToUTF8(), "pacific_5");
    EXPECT_FALSE(d->scouted);
    EXPECT_EQ(d->purchaseCount, 0);
}

TEST_F(TerritoryDataTest, ARowThatDoesNotParseGivesNoneAndNamesItsCell)
{
    struct Case
    {
        const char* row;
        const char* what;
    };
    const Case cases[] = {
        {"1,0,30,1,0;3,0,7,7,7,,North Cape,OpenSea", "the row (13 cells)"},
        {"x,0,30,1,0;3,0,7,7,7,,North Cape,OpenSea,", "a number of cells 0-3"},
        {"1,0,30,1,0;b,0,7,7,7,,North Cape,OpenSea,", "the neighbour list"},
        {"1,0,30,1,0;3,yes,7,7,7,,North Cape,OpenSea,", "the port flag"},
        {"1,0,30,1,0;3,0,7;;7,7,7,,North Cape,OpenSea,", "a slot row"},
        {"1,0,30,1,0;3,0,7,7,7,mine,North Cape,OpenSea,", "the defence list"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        EXPECT_EQ(TerritoryData::FromRow(String::FromUTF8(c.row)), nullptr) << c.row;
        EXPECT_EQ(log.Count(kLogTypeError, c.what), 1u) << c.row;
    }
}

TEST_F(TerritoryDataTest, TheShipFactoryReadsTheMapTableAndFallsBackToTheConvertedSaveForm)
{
    Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
    Ref<TerritoryData> d = factory->CreateTerritoryData(4, 2);
    EXPECT_EQ(d->id, 4);
    EXPECT_EQ(d->income, 30);
    EXPECT_EQ(d->side, 2);
    EXPECT_NE(factory->CreateTerritoryData(4, 2), d); // a new record each time
    LogRecorder log;
    Ref<TerritoryData> missing = factory->CreateTerritoryData(17, 0);
    EXPECT_EQ(log.Count(kLogTypeError, "Campaign map 0 has no territory 17"), 1u);
    EXPECT_EQ(missing->id, 17);
    EXPECT_EQ(missing->transportsNeeded, 1);
    EXPECT_EQ(missing->income, 0);
    EXPECT_EQ(missing->neighbours->get_Length(), 0);
    EXPECT_EQ(missing->SlotShipCount(0), 0);
}
} // namespace CampaignTest
