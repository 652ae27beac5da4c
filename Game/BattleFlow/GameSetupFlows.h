#pragma once
// GameSetupFlows: the main menu's flows that turn the user's choices into a new game. Built so
// far: the quick battle, which fills the central state (game mode, difficulty, match settings, two
// players with random fleets) and loads the battle scene, all in one call:
//
//     GameSetupFlows::QuickBattle(1, 1, 600, "OpenSea"_s);   // difficulty, faction, budget, scene
//
// Player 0 is the human on this device with the chosen faction, player 1 the computer with the
// opposing faction (1 and 3, 2 and 4 face each other; any other faction meets 3); both start with
// the budget as money and spend it on a random fleet of the ship types on offer without the
// transport. A fleet of exactly one carrier takes the carrier off the offer for the players after
// it. PrepareQuickBattle does everything but the scene load, for callers that change the players
// before the battle starts (the quick-battle starter makes both players computers).
#include <cstdint>

#include "Game/Records/PlayerRecord.h"
#include "ScriptAPI/AsyncOperation.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
class GameSetupFlows : public System::Object
{
    SCRIPT_CLASS(GameSetupFlows, System::Object);

public:
    static constexpr int32_t kTransportType = 7;
    static constexpr int32_t kCarrierType = 5;

    // The faction the computer plays against `faction`.
    static int32_t OpponentFaction(int32_t faction);
    // A new player record with the fields every flow gives it (empty label, no slot, no power-ups,
    // in the battle, the faction's colour and name, one counter per ship type).
    static Ref<PlayerRecord> NewPlayer(int32_t index, int32_t kind, int32_t faction, int32_t side, int32_t money);
    // The fleet size the menus give the ship factory for a budget: budget / fleetSizeDivisor, 0
    // when the divisor is 0.
    static int32_t FleetSize(int32_t fleetBudget, int32_t divisor);

    static void PrepareQuickBattle(int32_t difficulty, int32_t faction, int32_t fleetBudget);
    // False when the scene load was refused (the scene loader logs why: no such scene in the build);
    // the central state keeps what was written.
    static bool QuickBattle(int32_t difficulty, int32_t faction, int32_t fleetBudget, Ref<System::String> sceneName);
    // The single-scene load that the battle flows end with; false when it was refused.
    static bool LoadBattleScene(Ref<System::String> sceneName);
    // The same, answering the load under way (null when refused by name). A scene whose file is
    // damaged is refused only once read: the load ends with the scene that was open still active.
    static Ref<QuellinEngine::AsyncOperation> StartBattleSceneLoad(Ref<System::String> sceneName);
};
} // namespace Game
