// The campaign map controller on the six-territory fixture map: new and resumed campaigns, the
// battle-result merge, the orders of both players, the turn cycle and the end of the campaign.
#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"

#include "Game/BattleFlow/SaveGameRecord.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"

namespace CampaignTest
{
namespace
{
using Game::PlayerRecord;
using Game::ShipData;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

class CampaignMapControllerTest : public CampaignScene
{
};

int32_t Count(const Ref<List<Ref<ShipData>>>& ships, int32_t type)
{
    int32_t n = 0;
    for (int32_t i = 0; i < ships->get_Count(); ++i)
        n += ships->get_Item(i)->typeId == type ? 1 : 0;
    return n;
}
} // namespace

TEST_F(CampaignMapControllerTest, ANewCampaignBuildsTheTerritoriesInIdOrderWithTheirDataAndDefences)
{
    Build();
    ASSERT_EQ(map->mapTerritories->get_Count(), 6);
    ASSERT_NE(state->territories, nullptr);
    ASSERT_EQ(state->territories->get_Length(), 6);
    for (int32_t id = 0; id < 6; ++id)
    {
        EXPECT_EQ(T(id)->data->id, id);
        EXPECT_EQ((*state->territories)[id], T(id)->data);
        EXPECT_EQ(T(id)->data->side, 1);
        ASSERT_NE(T(id)->labelObject, nullptr) << id;
    }
    EXPECT_EQ(T(3)->defences->get_Count(), 1);
    EXPECT_EQ(T(3)->defences->get_Item(0)->owner, 1);
    EXPECT_EQ(T(5)->defences->get_Count(), 2);
    EXPECT_EQ(T(5)->defences->get_Item(1)->kind, 5);
    EXPECT_EQ(state->gameMode, 0);
    EXPECT_EQ(map->currentFaction, 1);
    EXPECT_EQ(state->currentPlayerIndex, 0);
    // Every ship is in exactly one list and in allShips.
    int32_t listed = 0;
    for (int32_t id = 0; id < 6; ++id)
        for (int32_t i = 0; i < T(id)->ships->get_Count(); ++i)
        {
            Ref<ShipData> ship = T(id)->ships->get_Item(i);
            EXPECT_EQ(ship->location, id);
            EXPECT_EQ(ship->owner, T(id)->data->owner);
            EXPECT_TRUE(state->allShips->Contains(ship));
            ++listed;
        }
    EXPECT_EQ(listed, state->allShips->get_Count());
    // The first turn of a new campaign: no income, at least one scout point on easy.
    EXPECT_EQ(map->turnIncome, 0);
    EXPECT_GE(P(0)->scoutPoints, 1);
    EXPECT_EQ(P(0)->money, 1000);
}

// Starting ships by difficulty: a human territory loses at most (difficulty + e - 1) of its slot
// ships (e 2 above seven on normal and hard, else 1); a computer one with fewer than seven gains
// up to two (transports below hard); one with seven or more keeps its slots.
TEST_F(CampaignMapControllerTest, StartingShipsFollowTheSlotTablesAndTheDifficulty)
{
    struct Case
    {
        int32_t difficulty;
        int32_t territory;
        int32_t slots;
        int32_t low, high;
    };
    const Case cases[] = {
        {0, 0, 3, 3, 3}, {0, 1, 1, 1, 1}, {2, 0, 9, 6, 9}, {1, 0, 4, 3, 4}, // human
        {0, 3, 0, 0, 2}, {0, 4, 2, 2, 4}, {2, 5, 8, 8, 8}, {1, 5, 8, 8, 8}, // computer
    };
    for (const Case& c : cases)
        for (int32_t seed = 1; seed <= 12; ++seed)
        {
            SCOPED_TRACE(testing::Message()
                         << "difficulty " << c.difficulty << ", territory " << c.territory << ", seed " << seed);
            state->difficulty = c.difficulty;
            state->territories = nullptr;
            state->allShips = List<Ref<ShipData>>::New();
            QuellinEngine::Random::set_seed(seed);
            Build();
            const int32_t n = T(c.territory)->ships->get_Count();
            EXPECT_GE(n, c.low);
            EXPECT_LE(n, c.high);
            if (c.territory == 3 || (c.territory == 4 && c.difficulty < 2))
            {
                EXPECT_EQ(Count(T(c.territory)->ships, 7) - (c.territory == 4 ? 1 : 0), n - c.slots);
            }
            TearDown();
            SetUp();
        }
}

TEST_F(CampaignMapControllerTest, MapsOneAndThreePlaceNoStartingShipsAndTheSecondFactionSwapsOwners)
{
    state->campaignMapIndex = 1;
    Build(-1); // the scene keeps the menu's map
    EXPECT_EQ(state->campaignMapIndex, 1);
    EXPECT_EQ(state->allShips->get_Count(), 0);
    TearDown();
    SetUp();
    Build(3);
    EXPECT_EQ(state->campaignSide, 2);
    EXPECT_EQ(P(0)->faction, 2);
    EXPECT_EQ(P(1)->faction, 4);
    EXPECT_EQ(T(0)->data->side, 2);
    EXPECT_EQ(state->allShips->get_Count(), 0);
    TearDown();
    SetUp();
    // A new campaign from a save slot keeps the factions the menu chose: with the side's second
    // faction for the human every owner is swapped.
    state->currentSave = Game::SaveGameRecord::New();
    P(0)->faction = 3;
    P(1)->faction = 1;
    LogRecorder log;
    Build(0);
    EXPECT_EQ(T(0)->data->owner, 1);
    EXPECT_EQ(T(3)->data->owner, 0);
    EXPECT_EQ(T(5)->defences->get_Item(0)->owner, 0);
}
} // namespace CampaignTest

namespace CampaignTest
{
// A player who built a fleet has seen the fleet builder's two hints ("Hint08", "Hint09"): the
// first campaign still shows its own hint once, stored under its own key.
TEST_F(CampaignMapControllerTest, TheFirstCampaignsHintIsItsOwnBesideTheFleetBuildersHints)
{
    state->hintShown8 = state->hintShown9 = 1;
    state->hintShown11 = 0;
    QuellinEngine::PlayerPrefs::DeleteKey("Hint11"_s);
    Build();
    EXPECT_TRUE(Shown(screen->messageWindow));
    EXPECT_EQ(state->hintShown11, 1);
    EXPECT_EQ(QuellinEngine::PlayerPrefs::GetInt("Hint11"_s, 0), 1);
    TearDown();
    SetUp();
    state->hintShown11 = 1;
    Build();
    EXPECT_FALSE(Shown(screen->messageWindow));
}
} // namespace CampaignTest
