#pragma once
// A six-territory campaign map for the campaign's tests, on a virtual clock:
//
//     id owner income transports neighbours port  ships (easy | normal | hard)     defences
//     0  0     50     0          1 2        yes   2 2 7 | 2 2 7 7 | 2 2 2 7 7 7 3 3 3
//     1  0     30     1          0 3        no    7 | 7 | 7
//     2  0     20     1          0 4        no    -
//     3  1     40     1          1 5        no    -                                  battery
//     4  1     30     2          2 5        no    2 7 | 2 7 | 2 7                    minefield
//     5  1     60     1          3 4        yes   2 2 2 2 2 2 2 (7 on every level)   battery, minefield
//
// Player 0 is the human (faction 1, side 0), player 1 the computer (faction 3, side 1). The map
// table is given to the ship factory directly; the territory layout is a scene object with one
// child per territory (each with "Selection" and "Highlight" children). The screen has windows
// and texts for what the tests read, and prefabs for labels, fleet rows and movement entries.
// Random draws are seeded.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/BattleFlow/Campaign/CampaignSeams.h"
#include "Game/Records/AppBootstrap.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace CampaignTest
{
using scriptrt::Ref;

// The fixture map's table text (header and six rows).
std::string FixtureTable();

class CampaignScene : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The screen and the map controller for map `map` (0 unless given), Start run by one frame.
    void Build(int32_t map = 0);
    // The screen alone (no map controller).
    void BuildScreen();
    void Frame(double seconds = 0.02) { world.Frame(seconds); }
    void Run(double seconds) { world.Run(seconds); }

    Ref<Game::Territory> T(int32_t id) { return map->mapTerritories->get_Item(id); }
    Ref<Game::PlayerRecord> P(int32_t index) { return state->players->get_Item(index); }
    // A ship of `type` for `owner` stationed at territory `at` (listed there and in allShips).
    Ref<Game::ShipData> Station(int32_t at, int32_t owner, int32_t type, const char* name);
    // Empties every territory's ship list and allShips.
    void ClearShips();
    // Clicks a territory as a tap would.
    void Click(int32_t id) { map->OnTerritoryClicked(T(id)->get_gameObject()); }
    // The text of a screen text, "" for none.
    static std::string TextOf(const Ref<QuellinEngine::UI::Text>& text);
    static bool Shown(const Ref<QuellinEngine::GameObject>& o) { return o != nullptr && o->get_activeSelf(); }

    VirtualFrameWorld world;
    // Static, so the collector sees them.
    static inline Ref<Game::AppBootstrap> state;
    static inline Ref<Game::CampaignMapController> map;
    static inline Ref<Game::MainSceneController> screen;
    static inline Ref<QuellinEngine::GameObject> layout;
    static inline Ref<QuellinEngine::GameObject> prefabs; // inactive holder of the prefabs

private:
    static inline Ref<System::Collections::Generic::List<Ref<Game::PlayerRecord>>> savedPlayers;
    static inline Ref<Game::MatchInfo> savedMatch;
    int32_t savedDifficulty = 0, savedMode = 0, savedMap = 0, savedSide = 0;
};
} // namespace CampaignTest
