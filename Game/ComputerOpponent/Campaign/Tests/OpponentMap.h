#pragma once
// The campaign tests' six-territory map with the computer (player 1) to move:
//
//     0 human port ── 1 human ── 3 computer ── 5 computer port
//       └─────────── 2 human ── 4 computer ──┘
//
// `Planner()` is a planner of its own (no controller: it plans the whole turn in one go);
// `Opponent()` adds the controller, which registers and makes the run's planner. Ships are
// placed by hand; `Value` sets a ship's strength.
#include <string>
#include <vector>

#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Game/ComputerOpponent/Campaign/AiTurnPlanner.h"
#include "Game/ComputerOpponent/Campaign/CampaignAiController.h"

namespace CampaignTest
{
class OpponentMap : public CampaignScene
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The map built, its ships cleared, the computer the current player with `money`.
    void Computer(int32_t money = 1000);
    // A planner whose graph is built (its first step run).
    Ref<Game::AiTurnPlanner> Planner();
    Ref<Game::CampaignAiController> Opponent();
    Ref<Game::TerritoryNode> N(int32_t id);
    // A ship stationed as the fixture does, with its type's value of the ship table.
    Ref<Game::ShipData> Ship(int32_t at, int32_t owner, int32_t type, const char* name)
    {
        static constexpr int32_t kValues[] = {0, 100, 160, 300, 80, 240, 120, 60};
        return Value(Station(at, owner, type, name), kValues[type]);
    }
    Ref<Game::ShipData> Value(const Ref<Game::ShipData>& ship, int32_t value)
    {
        ship->scoreValue = value;
        return ship;
    }
    // Ships of `owner` at `at` that were bought this turn (moved, not placed by the test).
    int32_t Count(int32_t at, int32_t type);

    static inline Ref<Game::AiTurnPlanner> planner;
    static inline Ref<Game::CampaignAiController> opponent;
};
} // namespace CampaignTest
