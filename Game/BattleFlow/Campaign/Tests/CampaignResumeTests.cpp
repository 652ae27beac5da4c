// A resumed campaign on the fixture map: the lists rebuilt from allShips, and the merge of the
// battle just fought (owners, survivors staying or retreating, the transports a capture needs).
#include <string>

#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace CampaignTest
{
namespace
{
using Game::ShipData;
using Game::TerritoryData;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

class CampaignMapControllerResume : public CampaignScene
{
protected:
    // The central state of a campaign in progress: the fixture's territories, no ships.
    void SetUp() override
    {
        CampaignScene::SetUp();
        state->territories = scriptrt::Array<Ref<TerritoryData>>::New(6);
        std::string table = FixtureTable();
        size_t start = table.find('\n') + 1;
        for (int32_t id = 0; id < 6; ++id)
        {
            size_t end = table.find('\n', start);
            (*state->territories)[id] = TerritoryData::FromRow(String::FromUTF8(table.substr(start, end - start)));
            (*state->territories)[id]->side = 1;
            start = end + 1;
        }
        state->turnNumber = 3;
        P(0)->scoutPoints = 2;
    }
    Ref<ShipData> Unit(int32_t owner, int32_t type, const char* name, int32_t health = 100)
    {
        Ref<ShipData> ship = ShipData::New();
        ship->kind = ShipData::kShip;
        ship->typeId = type;
        ship->owner = owner;
        ship->name = String::FromUTF8(name);
        ship->maxHealth = 100;
        ship->health = health;
        ship->initialMaxSpeed = 30;
        ship->maxSpeed = 12;
        ship->initialTurningArc = 40;
        ship->turningArc = 10;
        ship->location = -1;
        return ship;
    }
    // Where `ship` is now: a territory id, or -1 when it left the campaign.
    int32_t WhereIs(const Ref<ShipData>& ship)
    {
        for (int32_t id = 0; id < 6; ++id)
            if (T(id)->ships->Contains(ship))
                return state->allShips->Contains(ship) ? id : -100;
        return state->allShips->Contains(ship) ? -100 : -1;
    }
};
} // namespace

TEST_F(CampaignMapControllerResume, TheListsAreRebuiltFromAllShipsAndAStrayShipStaysInNoList)
{
    (*state->territories)[2]->side = 0; // a record of an older save: the side is the campaign's
    Station(0, 0, 2, "Alba");
    Station(5, 1, 2, "Corvo");
    Station(0, 0, 7, "Brig");
    Ref<ShipData> stray = Station(9, 0, 2, "Stray");
    const int32_t money = P(0)->money;
    LogRecorder log;
    Build();
    EXPECT_EQ(log.Count(kLogTypeWarning, "Campaign ship Stray is stationed at territory 9"), 1u);
    EXPECT_EQ(log.Count("[campaign] campaign resumed on map 0, turn 3"), 1u);
    ASSERT_EQ(T(0)->ships->get_Count(), 2);
    EXPECT_EQ(T(0)->ships->get_Item(0)->name->ToUTF8(), "Alba");
    EXPECT_EQ(T(0)->ships->get_Item(1)->name->ToUTF8(), "Brig");
    EXPECT_EQ(T(5)->ships->get_Count(), 1);
    EXPECT_EQ(WhereIs(stray), -100); // in allShips, in no list
    EXPECT_EQ(T(2)->data->side, 1);
    EXPECT_EQ(T(3)->data, (*state->territories)[3]);
    EXPECT_EQ(map->scoutPointsMax, 2);
    EXPECT_EQ(P(0)->money, money); // no income on a resume
    EXPECT_EQ(state->allShips->get_Count(), 4);
    EXPECT_FALSE(map->isGameOver);
}

TEST_F(CampaignMapControllerResume, AResumedCampaignThatIsAlreadyWonShowsTheGameOver)
{
    for (int32_t id = 0; id < 6; ++id)
        (*state->territories)[id]->owner = 1;
    Build();
    EXPECT_TRUE(map->isGameOver);
    EXPECT_TRUE(Shown(screen->gameOverWindow));
    EXPECT_EQ(TextOf(screen->gameOverTitle), "campaign_defeat");
}

// Player 0 attacked territory 3 (the computer's; neighbours 1 and 5) from territory 1.
TEST_F(CampaignMapControllerResume, TheBattleResultDecidesOwnersAndWhereTheSurvivorsGo)
{
    struct Case
    {
        const char* name;
        int32_t winner;
        bool attackerTransport; // a transport of the attacker survived
        int32_t transportsNeeded;
        int32_t ownerOfTerritory1; // the attacker's retreat
        int32_t owner3, attackerShip, defenderShip;
    };
    const Case cases[] = {
        {"attacker wins and lands", 0, true, 1, 0, 0, 3, 5},
        {"attacker wins without a transport", 0, false, 1, 0, 1, 1, 5},
        {"no transport needed", 0, false, 0, 0, 0, 3, 5},
        {"defender wins", 1, true, 1, 0, 1, 1, 3},
        {"attacker has no friendly neighbour", 1, true, 1, 1, 1, -1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        (*state->territories)[3]->transportsNeeded = c.transportsNeeded;
        (*state->territories)[1]->owner = c.ownerOfTerritory1;
        state->set_SelectedLevel((*state->territories)[3]);
        state->battleWinnerIndex = c.winner;
        Ref<ShipData> cruiser = Unit(0, 2, "Cruiser");
        Ref<ShipData> transport = Unit(0, 7, "Tender", c.attackerTransport ? 60 : 0);
        Ref<ShipData> sunk = Unit(0, 2, "Sunk", 0);
        Ref<ShipData> guard = Unit(1, 3, "Guard");
        Ref<ShipData> battery = Unit(1, 2, "Battery");
        battery->kind = 3; // a fixed defence: never stationed again
        P(0)->inBattle = P(0)->attacker = true;
        P(0)->battleShips->Add(cruiser);
        P(0)->battleShips->Add(transport);
        P(0)->battleShips->Add(sunk);
        P(1)->inBattle = true;
        P(1)->battleShips->Add(guard);
        P(1)->battleShips->Add(battery);
        LogRecorder log;
        Build();
        EXPECT_EQ(T(3)->data->owner, c.owner3);
        EXPECT_EQ(T(3)->defences->get_Item(0)->owner, c.owner3);
        EXPECT_EQ(WhereIs(cruiser), c.attackerShip);
        EXPECT_EQ(WhereIs(guard), c.defenderShip);
        EXPECT_EQ(WhereIs(sunk), -1);
        EXPECT_EQ(WhereIs(battery), -1);
        if (c.attackerShip != -1)
        {
            EXPECT_EQ(cruiser->location, c.attackerShip);
            EXPECT_EQ(cruiser->maxSpeed, 30); // the battle's changes to its statistics are undone
            EXPECT_EQ(cruiser->turningArc, 40);
            EXPECT_EQ(cruiser->movedThisTurn, c.attackerShip != 3);
        }
        EXPECT_EQ(state->selectedLevel, nullptr);
        EXPECT_EQ((*state->territories)[3], T(3)->data);
        EXPECT_FALSE(P(0)->inBattle);
        EXPECT_FALSE(P(0)->attacker);
        EXPECT_EQ(P(0)->battleShips->get_Count(), 0);
        EXPECT_EQ(log.Count("[campaign] battle for territory 3: winner player " + std::to_string(c.winner)), 1u);
        // The first retreat message of the last player to retreat stays in the window.
        if (c.defenderShip == 5)
        {
            EXPECT_EQ(TextOf(screen->messageText), "campaign_retreat atlantic_5");
        }
        TearDown();
        SetUp();
    }
}

TEST_F(CampaignMapControllerResume, TheCentralBattleListCountsItsTransportsAndFollowsTheAttacker)
{
    // Ships sent along in the central battle list: their transports count for the capture, and
    // they stay when the attacker settled the territory.
    state->set_SelectedLevel((*state->territories)[4]); // two transports needed
    state->battleWinnerIndex = 0;
    Ref<ShipData> landed = Unit(0, 7, "Landed");
    Ref<ShipData> escort = Unit(0, 7, "Escort");
    state->battleShips->Add(landed);
    P(0)->inBattle = P(0)->attacker = true;
    P(0)->battleShips->Add(escort);
    Build();
    EXPECT_EQ(T(4)->data->owner, 0);
    EXPECT_EQ(WhereIs(landed), 4);
    EXPECT_EQ(WhereIs(escort), 4);
    EXPECT_TRUE(landed->movedThisTurn);
    EXPECT_EQ(state->battleShips->get_Count(), 0);
}
} // namespace CampaignTest
