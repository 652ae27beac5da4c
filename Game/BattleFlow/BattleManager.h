#pragma once
// BattleManager: the one object that runs a battle scene. It holds whose turn it is, what the
// player has selected and the order being composed (`order`), the battle's score and damage
// tallies, the scene's units, crates and objectives, and the turn timer. It turns choices into
// messages sent by name to the units, into calls on its views (IBattleView: HUD, camera, sounds)
// and into four static events; it passes turns unit by unit (initiative order) or player by
// player, ends the battle when a side is sunk, the round limit is reached or a side surrenders,
// and does the game-over accounting (scores, profile points, achievements, captain experience).
//
//     Ref<BattleManager> battle = BattleManager::get_Instance();
//     battle->units->Add(ship);  battle->initiatives->Add(unit->Initiative());  ...  // the set-up
//     battle->AddView(Ref<IBattleView>(hud));
//     battle->UpdateInteractive(); battle->ShowTurnBanner();                        // first turn
//     battle->SelectTurret(0); battle->SetHeading(90); battle->SetPower(0.5f);
//     battle->FireSelectedWeapon();                                               // the unit fires
//     battle->NextTurn();
//
// Index of this file's implementation: [Events] [Start-up and frames] [Selection] [Order values]
// [Orders] [Power-ups] [Damage and objectives] [Turns] [Battle end] [Leaving].
//
// Main thread only, except adding and removing event handlers (any thread). Indices that arrive
// from relays or the peer are checked: one outside its list logs one warning and changes nothing.
#include <cstdint>

#include "Game/BattleFlow/IBattleRelay.h"
#include "Game/BattleFlow/IBattleView.h"
#include "Game/BattleFlow/OrderPackage.h"
#include "Game/BattleUnits/BattleRecords.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/Foundation/Singletons.h"
#include "Game/Records/PlayerRecord.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"

namespace Game
{
SCRIPT_DELEGATE(BattleFlagHandler, "Game", void(bool));
SCRIPT_DELEGATE(BattleEventHandler, "Game", void());

class BattleManager : public SceneSingleton<BattleManager>
{
    SCRIPT_CLASS(BattleManager, SceneSingleton<BattleManager>);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    using Vector3 = QuellinEngine::Vector3;

    // The manager of the loaded battle scene, without making one when there is none (units and
    // weapons outlive it at the end of a battle). The cached instance is read without a lock.
    static Ref<BattleManager> Existing();

    // The fixed names of the messages sent to unit objects.
    struct Messages
    {
        static Ref<System::String> Select();                       // bool: selection highlight
        static Ref<System::String> ActiveMarker();                 // bool: the active-unit marker
        static Ref<System::String> OrderChanged();                 // OrderPackage
        static Ref<System::String> PowerChanged();                 // none
        static Ref<System::String> AimChanged();                   // none
        static Ref<System::String> ShipMoveMode();                 // none
        static Ref<System::String> TurretMode();                   // none
        static Ref<System::String> ExecuteOrder();                 // OrderPackage
        static Ref<System::String> UnitCommand();                  // none
        static Ref<System::String> LauncherCancel();               // none
        static Ref<System::String> LauncherCommand(int32_t which); // none; which is 1, 2 or 3
        static Ref<System::String> TakeDamage();                   // DamagePackage
        static Ref<System::String> Hide();                         // bool false
        static Ref<System::String> NewTurn();                      // none, to the object and its children
        static Ref<System::String> Fire();                         // OrderPackage, to a weapon
        static Ref<System::String> DistanceChanged();              // none, to the selected weapon
        static Ref<System::String> ShellLaunch();                  // ShellLaunchInfo, to a shell
        static Ref<System::String> WeaponDone();                   // none, to the active unit: the shot ended
    };

    struct Statics
    {
        Ref<BattleFlagHandler> OverviewModeChanged;
        Ref<BattleFlagHandler> AimingModeChanged;
        Ref<BattleFlagHandler> RoundEnded;
        Ref<BattleEventHandler> TeamChanged;
        // The online match's sending side; null offline.
        Ref<IBattleRelay> relay;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // Seconds from a turn banner to the start of the turn.
    static constexpr float kBannerDelay = 1.5f;
    static constexpr float kVrBannerDelay = 2.5f;
    static constexpr int32_t kFlawlessVictoryProgress = 9;

    // ---- State ----
    bool gameOver;
    int32_t roundNumber;       // completed rounds; shown as roundNumber + 1
    int32_t currentPlayer;     // index in the central state's players
    int32_t initiativeCeiling; // highest initiative that may still act in this round
    bool interactive;          // the turn is played on this device by a human
    int32_t currentFaction;
    int32_t currentSide;
    Ref<GameObject> activeUnit;
    // The battle unit the turn choice found on `chosenObject`: the turn's banner, feedback and
    // hand-over ask for the active unit's component again, and a search costs more than the turn
    // choice itself. Trusted only while `chosenObject` is still `activeUnit`.
    Ref<GameObject> chosenObject;
    Ref<BattleUnit> chosenUnit;
    Ref<GameObject> selectedObject;
    Ref<BattleUnit> selectedUnit;
    Ref<GameObject> selectedWeapon; // the chosen turret (kind 3) or launcher (kind 6)
    Ref<Transform> shotOrigin;      // moved onto a turret to compute aim points
    Ref<Transform> aimMarker;       // shown at the order's target position
    Ref<PowerUp> selectedPowerUp;
    bool orderIssued;
    bool cameraDelayPending;
    bool extendedRangeRings;
    bool turnTimerPaused; // also: the turn banner's BeginTurn is pending (a tap is ignored meanwhile)
    bool inputLocked;
    bool concedeBlocked; // while set, a confirmed concede does nothing
    OrderPackage order;
    OrderPackage lastTurretOrder;
    float turnTimer;                  // seconds in the current turn
    Ref<List<Ref<GameObject>>> units; // a unit's index here is its unit index
    Ref<List<Ref<GameObject>>> unitList2;
    Ref<List<Ref<BattleUnit>>> unitComponents; // units[i]'s component at i, as the set-up fills them
    Ref<System::Collections::Generic::Dictionary<int32_t, Ref<List<Ref<GameObject>>>>> unitsByPlayer;
    Ref<List<int32_t>> initiatives; // parallel to units
    Ref<List<Ref<System::Object>>> battleObjects;
    Ref<List<Ref<GameObject>>> crates;
    Ref<List<Ref<GameObject>>> waypoints; // the scene's tagged waypoints, by name (the set-up fills it)
    Ref<System::Collections::Generic::Dictionary<Ref<System::String>, int32_t>> objectiveCounters;
    Ref<scriptrt::Array<int32_t>> focusUnitIndex; // per player: index in units of the camera's unit
    Ref<scriptrt::Array<int32_t>> scores;         // per player
    Ref<scriptrt::Array<int32_t>> damageTaken;    // per player
    Ref<GameObject> lastClickedUnit;
    int32_t clickCount;
    float inputLockTimer;
    float inputLockTimeout; // seconds
    bool returnToMenuPending;
    // In an online battle: this device's player index and whether the peer's connection is
    // interrupted, both kept up to date by the match's network side.
    int32_t onlinePlayerIndex;
    bool peerHandOver; // set while the peer's hand-over runs NextTurn
    bool connectionInterrupted;
    // In a campaign battle: the player index that owns the territory fought over (it keeps it on a
    // draw); -1 when the set-up gave none.
    int32_t contestedOwner;
    Ref<List<Ref<IBattleView>>> views;
    // Set and read by the units (a unit destroyed in the current action sets `cameraDelayPending`,
    // an action under way holds `inputLocked`): the last shot was a human's on this device; the
    // permitted heading arc of the selection (width and centre, degrees); the selection's depth;
    // whether its range grid shows; and per player the unit id selected last (grown as needed).
    bool humanShot;
    float arcWidth;
    float arcCentre;
    int32_t requestedDepth;
    bool rangeGridShown;
    Ref<scriptrt::Array<int32_t>> lastSelectedUnitIds;

    void ctor();
    // Raises the central state's `shellsPerSalvo` to the largest salvo over the ship types (a
    // ship's salvo is one shell per turret mount), so every order's offsets fit any ship.
    static void UpdateShellsPerSalvo();
    void Awake();
    void OnEnable();
    void OnDisable();
    void Update();

    // ---- Events (add and remove from any thread) ----
    static void add_OverviewModeChanged(Ref<BattleFlagHandler> handler);
    static void remove_OverviewModeChanged(Ref<BattleFlagHandler> handler);
    static void add_AimingModeChanged(Ref<BattleFlagHandler> handler);
    static void remove_AimingModeChanged(Ref<BattleFlagHandler> handler);
    static void add_RoundEnded(Ref<BattleFlagHandler> handler);
    static void remove_RoundEnded(Ref<BattleFlagHandler> handler);
    static void add_TeamChanged(Ref<BattleEventHandler> handler);
    static void remove_TeamChanged(Ref<BattleEventHandler> handler);

    // The turn is played on this device (online: this device's player holds it).
    bool IsLocalTurn() { return interactive; }

    // ---- Views ----
    void AddView(Ref<IBattleView> view);
    void RemoveView(Ref<IBattleView> view);
    // What the match's network side shows through the views.
    void ShowConnectionPanel(bool shown, Ref<System::String> title, Ref<System::String> text);
    void ShowNotice(Ref<System::String> text);
    void ShowMessage(Ref<System::String> text, bool shown);
    void RefreshPlayerList();

    // ---- Selection ----
    Ref<GameObject> get_SelectedObject() { return selectedObject; }
    void SetSelectedObject(Ref<GameObject> value);
    bool IsInputBlocked() { return inputLocked; }
    void SetInputLocked(bool value);
    void SelectUnit(Ref<GameObject> unit);
    void PlaySelectionFeedback(Ref<GameObject> unit);
    void OnObjectSelected(ObjectSelectionPackage package);
    void EnterShipMoveMode();
    void EnterTurretMode();
    void ClearTurret() { selectedWeapon = nullptr; }
    void SelectTurret(int32_t index);
    void SelectLauncher(int32_t index);
    void LauncherCommand1();
    void LauncherCommand2();
    void LauncherCommand3();
    void SetOverviewMode(bool on);
    void ToggleAllTurrets();
    void SendActiveUnitCommand();
    void ClearSelection();
    void RefreshSelectionHud();
    void ResetOrderFlags();

    // ---- Order values ----
    // Degrees clockwise from the root's heading to `point`, seen from `from`; 0 <= result < 360.
    static float GetRelativeBearing(Ref<Transform> from, Vector3 point);
    void AimAtHit(QuellinEngine::RaycastHit hit);
    void AimMarkerAtHit(QuellinEngine::RaycastHit hit);
    // The heading towards a pointed-at world point (the VR controller's ray): measured from the
    // selected object, or from the target marker; nothing without one.
    void SetHeadingTowards(QuellinEngine::RaycastHit hit) { AimAtHit(hit); }
    void SetHeadingFromMarker(QuellinEngine::RaycastHit hit) { AimMarkerAtHit(hit); }
    void SetHeading(float heading);
    void StepHeading(bool fast, float step);
    void RestoreTurretHeading() { SetHeading(lastTurretOrder.heading); }
    void RestoreTurretAim();
    // Ships: the slider value 0..1 as a speed (0.25 stops, below goes astern); turrets and
    // launchers: stored as it is.
    void SetPower(float value);
    void SetElevation(float elevation);
    void StepElevation(bool fast, float step);
    void SetTargetPosition(Vector3 point);
    // A turret's shot distance (world units): stored in the order and sent to the selected weapon,
    // which keeps it within its range and sets the power to match.
    void SetDistance(float distance);

    // ---- Orders ----
    void FireSelectedWeapon();
    // The spread radius of a salvo from a turret of calibre class `calibre` and weapon kind
    // `weaponKind` fired over `distance` world units.
    static float SalvoSpread(int32_t calibre, int32_t weaponKind, float distance);

    // ---- Power-ups ----
    void SetSpecialObject(Ref<PowerUp> powerUp);
    void UsePowerUp(int32_t index);
    void RemovePowerUp(Ref<PowerUp> powerUp);
    void PickUpCrate(int32_t index);
    void CollectPowerUp(Ref<PowerUp> powerUp);
    void ShowPowerUps();

    // ---- Damage and objectives ----
    // Every hit goes through here: sent to the hit object as the damage message.
    static void ApplyDamage(DamagePackage package);
    // A hit the peer applied on its device, applied here as a local one is (the views see it too),
    // whoever holds the turn.
    void ApplyRelayedDamage(DamagePackage package);
    void HideEnemyUnits();
    void CheckObjectives();

    // ---- Turns ----
    // In an online battle the peer's turn ends only by its hand-over (NextTurnFromPeer): this
    // device replays the peer's actions, and the end of a replayed action must not end the turn
    // here as well.
    void NextTurn();
    void NextTurnFromPeer();
    Ref<GameObject> ChooseNextActiveUnit();
    void UpdateInteractive();
    void ShowTurnBanner();
    void BeginTurn();
    // The banner's pending BeginTurn is dropped and the turn begins now; the turn display refreshes.
    void CancelTimedAction();

    // ---- Battle end ----
    void CheckBattleEnd();
    void Surrender();
    void EndBattle(int32_t winnerSide);
    void ApplyDefeatLosses(int32_t side);
    void GameOver(int32_t winnerSide, bool withoutReward);

    // ---- Leaving ----
    // The central state's resumable battle refreshed and every record saved; nothing without one
    // or once the battle is over (its slot was emptied at game over).
    static void SaveBattleRecord();
    static void ReturnToMenu();
    static void LeaveBattle();
    static void SetSpeedOption(Ref<System::String> option);
    // The option texts SetSpeedOption knows, and the preference key of the game speed.
    static Ref<System::String> SpeedOptionText(int32_t preset);
    static Ref<System::String> SpeedPreferenceKey();

private:
    template<class F>
    void EachView(F&& call);
    Ref<BattleUnit> UnitAt(int32_t index);
    // The battle unit on `unit`: the one the turn choice kept when it is that object's.
    Ref<BattleUnit> UnitOf(const Ref<GameObject>& unit);
    // ChooseNextActiveUnit, also giving the chosen unit's component.
    Ref<GameObject> ChooseNextUnit(Ref<BattleUnit>& chosen);
    Ref<PlayerRecord> Player(int32_t index);
    // The relay while this device plays an online turn, else null.
    Ref<IBattleRelay> OnlineRelay();
    Ref<PlayerRecord> PlayerOfSide(int32_t side);
    void Raise(Ref<BattleFlagHandler> handler, bool value);
    void EndOnPoints();
    void PlayerByPlayer(Vector3& focus);
    bool UnitByUnit(Vector3& focus); // false when the battle ended on points
    int32_t LocalScoreIndex();
    bool AimMarkerFallback(Vector3& position);
};
} // namespace Game
