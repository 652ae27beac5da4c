#pragma once
// A small battle scene for the battle manager's tests: two players (0 a human of faction 1 on side
// 0, 1 the computer of faction 3 on side 1), a manager with a recording view, fake units that
// record the messages they receive, and a frame world on a virtual clock so that delayed calls
// and per-frame work run when the test steps frames. Random draws are seeded.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace BattleTest
{
using scriptrt::Ref;

// Every message a fake unit received and every call a recording view took, as text, in order.
std::vector<std::string>& Trace();
std::vector<std::string> TakeTrace();
// The entries of `trace` that start with `prefix`.
std::vector<std::string> Starting(const std::vector<std::string>& trace, const std::string& prefix);

// A unit that records the manager's messages ("<name>.Select(1)"); in the scripted battle it also
// fires at `target` when told to execute a turret order, and sinks when its health is gone.
class FakeUnit : public Game::BattleUnit
{
    SCRIPT_CLASS(FakeUnit, Game::BattleUnit);

public:
    Ref<QuellinEngine::GameObject> target;
    int32_t shotDamage;

    std::string Name();
    void Select(bool on);
    void ShowActiveMarker(bool on);
    void OnOrderChanged(Game::OrderPackage order);
    void OnPowerChanged();
    void OnAimChanged();
    void PrepareMoveOrder();
    void ShowWeaponButtons();
    void ExecuteWeaponOrder(Game::OrderPackage order);
    void TakeDamage(Game::DamagePackage hit);
    void OnNewTurn();
    void SetVisible(bool on);
};

// A turret that records the manager's messages to it ("AlphaGun0.OnAimChanged").
class FakeGun : public Game::Turret
{
    SCRIPT_CLASS(FakeGun, Game::Turret);

public:
    void OnOrderChanged(Game::OrderPackage order);
    void OnPowerChanged();
    void OnAimChanged();
};

// Records its calls ("view.ShowTurnBanner(1,Alpha,1,20,1)"); answers the camera rig's position
// when `hasRig` is set.
class RecordingView : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(RecordingView, System::Object);

public:
    bool hasRig;
    QuellinEngine::Vector3 rig;

    void ResetOrderControls() override;
    void HideOrderControls() override;
    void ShowShipControls() override;
    void ShowTurretPanel(Ref<QuellinEngine::GameObject> turret) override;
    void ShowLauncherPanel(Ref<QuellinEngine::GameObject> launcher) override;
    void ShowChooseTurretMessage() override;
    void ShowSetPowerMessage() override;
    void ShowPowerUpPanel() override;
    void SetPowerUpButton(bool shown) override;
    void ShowPickUpNotice(int32_t kind) override;
    void PlaySound(Ref<System::String> soundGroup) override;
    void SetCameraMode(int32_t mode) override;
    void ShowFocusView() override;
    void ShowOverview() override;
    bool TryGetCameraRigPosition(QuellinEngine::Vector3& position) override;
    void ShowTurnBanner(int32_t playerNumber, Ref<System::String> unitName, int32_t round, int32_t roundLimit,
                        int32_t faction) override;
    void HideTurnBanner() override;
    void ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> scoresAtEnd) override;
    void ShowLevelUp(int32_t oldLevel, int32_t newLevel) override;
    void ShowLoadingIndicator() override;
    void ShowSpeedLocked() override;
    void OrderIssued(Game::OrderPackage order) override;
    void DamageRelayed(Game::DamagePackage package) override;
};

class BattleScene : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A unit of `owner` with the captain level `initiative`, registered with the manager as the
    // battle set-up registers units; `turrets` child objects carry a turret of calibre 2, range 3000.
    Ref<FakeUnit> AddUnit(int32_t owner, int32_t initiative, const char* name, int32_t turrets = 1);
    // Replaces the players with `count` human/computer players alternating, all in battle.
    void SetPlayers(int32_t count);
    Ref<Game::PlayerRecord> PlayerAt(int32_t index) { return state->players->get_Item(index); }
    void Frame(double seconds = 0.02) { world.Frame(seconds); }
    void Run(double seconds) { world.Run(seconds); }
    // The name of the manager's active unit, "" with none.
    std::string ActiveName();

    VirtualFrameWorld world;
    // Static, so the collector sees them (a fixture lives in memory it does not scan).
    static inline Ref<Game::AppBootstrap> state;
    static inline Ref<Game::BattleManager> manager;
    static inline Ref<RecordingView> view;

private:
    // What the tests change in the central state, put back after each test.
    static inline Ref<System::Collections::Generic::List<Ref<Game::PlayerRecord>>> savedPlayers;
    static inline Ref<scriptrt::Array<int32_t>> savedSides;
    int32_t savedMode = 0, savedDifficulty = 0, savedRoundLimit = 0;
    bool savedTurnsByUnit = false;
    float savedTurnTimeLimit = 0;
};
} // namespace BattleTest
