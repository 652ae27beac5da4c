#pragma once
// BattleLog: a battle view that writes what happens in a battle as "[battle] " lines (GameLog's
// battle logger), one line per event, so that a person can follow a battle played without a
// screen and two runs of the same seed can be compared line by line:
//
//     [battle] unit 0 player 0 type 3 "Valour" hp 300 initiative 62 at (-120.0, 0.0, -3400.0)
//     [battle] turn 1 round 1/20 player 1 unit 0 "Valour"
//     [battle] order move heading 35.0 power 0.75
//     [battle] order fire heading 12.5 power 0.61 target (10.0, 0.0, 250.0)
//     [battle] damage unit 7 "Keel" part "Turret1" amount 40 hp 160    (a part, then its unit)
//     [battle] damage unit 7 "Keel" amount 40 hp 160
//     [battle] sunk unit 7 "Keel" player 1
//     [battle] power-up chosen player 0 kind 1          (the player took a held power-up from the list)
//     [battle] power-up refused player 0 kind 1 "PowerUpRefused_OutsideArea"   (still held)
//     [battle] power-up cancelled player 0 kind 5       (put back; still held)
//     [battle] message "The channel is open"                          (a scripted scene's message)
//     [battle] round 1 ended
//     [battle] game over winner side 0 scores [300, 100] after accounting [360, 100] profile points 360
//     [battle] rank up level 1 to 2                 (the rank-up notice the game-over screen shows)
//     [online] panel shown "Connection lost"                        (an online battle's waiting panel)
//     [online] notice "Ann: surrendered"
//
// The fleets are written once, before the first turn line. Orders and damage come from the
// manager's view calls (OrderIssued, DamageRelayed), sinkings are noticed when a unit drops out
// of play at a damage or turn line, round ends from the manager's round event; nothing is written
// from a timer. The rank-up line follows the game over line: the manager queues the notice before
// it shows the game over and brings it up after, so the log writes it when the notice comes up,
// once per rank change. Numbers have fixed decimals (positions and headings 0.1, powers 0.01) with
// negative zero written as zero.
//
//     Ref<BattleLog> log = BattleLog::New();
//     log->Attach(BattleManager::Existing());   // adds the view and listens for round ends
//     ...
//     log->Detach();                           // at the latest when the battle scene goes
#include <cstdint>
#include <string>

#include "Game/BattleFlow/IBattleView.h"
#include "scriptrt/Array.h"

namespace Game
{
class BattleManager;
class BattleUnit;

class BattleLog : public System::Object, public IBattleView
{
    SCRIPT_CLASS(BattleLog, System::Object);

public:
    Ref<BattleManager> manager;
    bool fleetsWritten;
    int32_t turnCount;
    // Per unit index: whether the unit was already written as sunk.
    Ref<scriptrt::Array<bool>> sunk;
    // The rank change the manager queued for its notice, written when the notice comes up; -1
    // while none waits.
    int32_t rankBefore = -1;
    int32_t rankAfter = -1;

    void Attach(Ref<BattleManager> battle);
    void Detach();

    // The line texts, without the prefix (also for tests).
    static std::string Fixed(float value, int32_t decimals);
    static std::string Point(QuellinEngine::Vector3 at);
    static std::string OrderKindName(int32_t kind);

    void WriteFleets();
    void CheckSinkings();
    void OnRoundEnded(bool ended);

    void ShowTurnBanner(int32_t playerNumber, Ref<System::String> unitName, int32_t round, int32_t roundLimit,
                        int32_t faction) override;
    void OrderIssued(OrderPackage order) override;
    void DamageRelayed(DamagePackage package) override;
    void ShowPickUpNotice(int32_t powerUpKind) override;
    void ShowPowerUpPanel() override;
    void ShowPowerUpRefused(int32_t powerUpKind, Ref<System::String> term) override;
    void ShowPowerUpCancelled(int32_t powerUpKind) override;
    void ShowMessage(Ref<System::String> message, bool show) override;
    // An online battle's panel and notices, as "[online] " lines.
    void ShowConnectionPanel(bool shown, Ref<System::String> title, Ref<System::String> text) override;
    void ShowNotice(Ref<System::String> text) override;
    void ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> scoresAtEnd) override;
    void ShowLevelUp(int32_t oldLevel, int32_t newLevel) override;
    void AdvanceLevelUp() override;

private:
    int32_t UnitIndex(Ref<BattleUnit> unit);
    static std::string Quoted(Ref<System::String> text);
    static void Write(const std::string& line);
};
} // namespace Game
