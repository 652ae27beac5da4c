#pragma once
// CampaignAiController: plays the computer's turns on the campaign map. A behaviour of the
// campaign scene; it publishes itself (`S().Instance`), registers as the map's campaign player
// (CampaignPlayerHolder) and makes the run's turn planner when there is none. Each frame:
//
//     state 0 idle      when the map is not busy and the current player is the computer:
//                       state 1 and planner->BeginTurn()
//     state 1 planning  planner->Step(); an error ends the turn (state 2); the planner sets 2
//     state 2 done      state 0 and the map's EndTurn
//     state 3 waiting   while the map shows the computer's move
//
// A watchdog ends planning that has run 16 s. The map calls ContinueTurn(true) when it shows a
// computer move and ContinueTurn(false) when the window closes; with `battlePending` set the
// battle scene of the attacked territory is then loaded.
//
// ScoreTerritory, ChooseTargetTerritory, TryUseReveal, MakeMove and BuyFleets are the controller's
// own territory rules (the planner plays by its own).
#include <cstdint>

#include "Game/BattleFlow/Campaign/CampaignSeams.h"
#include "Game/BattleFlow/Campaign/Territory.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Collections.h"

namespace Game
{
class CampaignAiController : public QuellinEngine::CodeBehaviour, public ICampaignPlayer
{
    SCRIPT_CLASS(CampaignAiController, QuellinEngine::CodeBehaviour);

public:
    using TerritoryList = System::Collections::Generic::List<Ref<Territory>>;
    using IntList = System::Collections::Generic::List<int32_t>;

    static constexpr float kWatchdogSeconds = 16.0f;

    struct Statics
    {
        Ref<CampaignAiController> Instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    float stateTimer;
    bool battlePending;
    int32_t state;
    Ref<TerritoryList> candidates;
    Ref<IntList> candidateScores;
    Ref<IntList> candidateIds;
    int32_t chosenTerritoryId;
    int32_t chosenScore;

    void Awake();
    void OnDestroy();
    void ResetState();
    void Update();

    // ---- ICampaignPlayer ----
    bool get_battlePending() override { return battlePending; }
    void set_battlePending(bool value) override { battlePending = value; }
    void ContinueTurn(bool wait) override;

    // ---- Territory choice ----
    static int32_t ScoreTerritory(Ref<Territory> t);
    void ChooseTargetTerritory();
    static void TryUseReveal(Ref<Territory> t);

    // ---- Moves and purchases ----
    void MakeMove();
    static void BuyFleets(Ref<TerritoryList> territories);

    // The territory at the central state's cursor (`stepCounter`), null past the end.
    static Ref<Territory> CursorTerritory();
    // The map is showing something the computer must wait for.
    static bool MapBusy();
    static Ref<System::String> PlanningErrorText();
    static Ref<System::String> WatchdogText();
};

// The "[campaign] " lines of the computer's moves, purchases, reveals, attacks and turn ends.
class CampaignLog : public System::Object
{
    SCRIPT_CLASS(CampaignLog, System::Object);

public:
    static void Move(int32_t from, int32_t to, int32_t ships, float strength);
    static void Attack(int32_t from, int32_t to, int32_t ships, float strength, float defence);
    static void Purchase(int32_t type, int32_t at, int32_t cost, int32_t moneyLeft);
    static void Reveal(int32_t territory);
    static void TurnEnd(int32_t player, int32_t turn, int32_t money);
};
} // namespace Game
