#pragma once
// BattleUnit: the behaviour on the root object of every unit in a battle (ships, ground units,
// the special units). It binds the unit's data (ShipData) to its scene object and to the battle:
// it finds the unit's weapons, aircraft launchers, damageable parts and effect objects; owns the
// unit's selection record and hands it to the battle manager and the views when selected; keeps
// the per-turn flags that decide which orders the unit may still take; applies hits, repairs and
// disabling; destroys the unit when its health is gone and takes it off the battle.
//
//     Ref<BattleUnit> unit = ship->AddComponent<BattleUnit>();
//     unit->data = ShipFactory::get_Instance()->CreateShipData(2, false, 1);
//     unit->Init();                                  // the unit's start message does this
//     BattleManager::ApplyDamage(hit);               // -> unit->TakeDamage(hit)
//
// Orders, hits and hand-overs arrive as messages sent by name (the method names below); the
// operations invoked later by name ("Sink") are looked up on the unit's own class first, so a
// derived class's operation of that name takes the place of the base one. The views (HUD, camera,
// sounds) are the battle manager's; with none the unit acts unseen. The status display above the
// unit (`statusDisplay`, made by the unit's display spawner at Init) shows its health, status
// and details; a unit without one skips those steps. The unit's fog-of-war
// revealer (`revealSource`, among its children) sees for its side while that side is on turn; its
// hideable (`unitTag`, on the unit) hides a submerged enemy nobody detects. Main thread.
#include <cstdint>

#include "Game/BattleFlow/OrderPackage.h"
#include "Game/BattleUnits/BattleRecords.h"
#include "Game/BattleUnits/IUnitOpponent.h"
#include "Game/BattleUnits/IUnitStatusDisplay.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/Records/PlayerRecord.h"
#include "Game/Records/ShipData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace Game
{
class BattleManager;
class IBattleView;
class FogOfWarHideable;
class FogOfWarRevealer;

class BattleUnit : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BattleUnit, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    using Vector3 = QuellinEngine::Vector3;

    // Play states (`state`).
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kCommandLost = 1; // passes its turn
    static constexpr int32_t kOutOfAction = 2; // passes its turn
    static constexpr int32_t kDestroyed = 3;
    static constexpr int32_t kLeftBattle = 4;

    // Seconds from the killing hit to `Sink`: ships burn longer than the other units.
    static constexpr float kShipSinkDelay = 3.0f;
    static constexpr float kOtherSinkDelay = 1.0f;
    // A camera this far away (either way) shows the frame of the unit's status display.
    static constexpr float kFrameDistance = 1500.0f;

    // The computer opponent, registered by its controller; null skips its steps. `autoplayOwner`
    // is a player of this device whose units the opponent plays although the player stays a person
    // (an online match played by the computer: its orders go out as the person's); -1 none.
    struct Statics
    {
        Ref<IUnitOpponent> opponent;
        int32_t scoreDivisor = 1;
        int32_t autoplayOwner = -1;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // ---- State ----
    Ref<Transform> cachedTransform;
    ObjectSelectionPackage selection;
    int32_t state;
    int32_t outOfActionTurns; // turns left before a unit in state 1 or 2 returns to state 0
    bool hasMoved;
    bool weaponsBlocked; // no weapon can fire now (none, all spent or destroyed)
    int32_t aircraftLaunches;
    Ref<AircraftLauncher> selectedAircraft;
    bool awaitingTurn; // not yet had its turn in this round
    Ref<scriptrt::Array<Ref<Turret>>> weapons;
    Ref<scriptrt::Array<Ref<AircraftLauncher>>> aircraftLaunchers;
    Ref<scriptrt::Array<Ref<BattleUnit>>> linkedObjects;
    Ref<scriptrt::Array<Ref<QuellinEngine::ParticleSystem>>> effectSystems; // the first system under each effect root
    Ref<ShipData> data;
    Ref<Transform> modelTransform; // the child carrying the model; hulls rock and dive it
    bool isSelected;
    Ref<System::String> destroyedTerm;
    Ref<GameObject> explosionPrefab;
    int32_t maxExplosions;
    Ref<scriptrt::Array<Ref<Transform>>> partTransforms; // the damageable parts (WeaponBase)
    Ref<scriptrt::Array<Ref<Transform>>> turretMounts;   // mount i carries weapon i of the data
    Ref<scriptrt::Array<Ref<Transform>>> aircraftMounts;
    Ref<scriptrt::Array<Ref<Transform>>> effectRoots;
    Ref<WeaponBase> launchPart; // aircraft launch only while it is intact; may be null
    int32_t depth;              // 0 surface, 1 shallow, 2 deep
    bool markFlag;              // carried by the battle save only
    Ref<QuellinEngine::CapsuleCollider> tapCollider;
    float baseTapRadius;
    bool ownershipReady;
    bool revealed; // seen for the rest of this round
    float savedHeading, savedPower, savedSpeed;
    float innerRevealRadius;            // the inner radius of the unit's reveal area
    Ref<GameObject> lastTarget;         // the unit its last hitting shot struck (the computer's aim reads it)
    Ref<FogOfWarRevealer> revealSource; // among the children; may be missing
    Ref<FogOfWarHideable> unitTag;      // on the unit; missing: the unit never hides
    bool hasUnitTag;

    void ctor();
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start() { Init(); }
    // While the battle runs: a hideable whose seen state changed re-applies the unit's visibility.
    virtual void Update();

    bool IsOutOfPlay() const { return state == kDestroyed || state == kLeftBattle; }
    bool PassesTurn() const { return state == kCommandLost || state == kOutOfAction; }
    // The captain's level, which is also the unit's initiative; 0 without a captain.
    int32_t Initiative() const;
    int32_t WeaponCount() const;
    int32_t AircraftLauncherCount() const;
    // The damageable part `index` of `partTransforms`, or null.
    Ref<WeaponBase> GetPart(int32_t index);

    // ---- Set-up ----
    virtual void Init();
    void RegisterParts();
    void SetupLinks();
    // The battle set-up's units-ready message, sent once every unit is registered: the links,
    // the ownership and the visibility (which puts a seen unit on the shown-unit layer, where
    // the player can select it) are set up then.
    void OnUnitsReady();
    void InitOwnership();
    void ClearReady() { ownershipReady = false; }
    void EnableRangeGrid();

    // ---- Selection and orders ----
    virtual void Select(bool select);
    void ShowPartStatus(bool show);
    virtual void PrepareMoveOrder();
    // The weapon's object, or null when the unit's depth or the weapon's kind refuses it.
    virtual Ref<GameObject> SelectWeapon(int32_t index);
    virtual Ref<GameObject> SelectAircraft(int32_t index);
    virtual void OnOrderCancelled() {}
    void CountAircraftLaunch() { ++aircraftLaunches; }
    void ShowWeaponButtons();
    virtual void ExecuteWeaponOrder(OrderPackage order);
    virtual void ExecuteAircraftOrder(OrderPackage order) { ExecuteWeaponOrder(order); }
    // The manager's order message: fire (kind 3) or launch (kind 6); hulls add their moves.
    virtual void ExecuteOrder(OrderPackage order);
    void OnWeaponDone();
    void OnAircraftOrderDone();

    // ---- Hits and their end ----
    virtual void TakeDamage(DamagePackage hit);
    virtual void Repair(int32_t amount);
    virtual void Disable();
    virtual bool CheckDestroyed();
    virtual void CheckBattleEnd();
    virtual void OnDamaged(int32_t damage, Vector3 hitPoint) {}
    // Takes the unit off the battle (hands the turn on when it held it) and deactivates it.
    virtual void Remove();
    // Invoked by name after the unit was destroyed; the base one only removes the unit.
    void Sink() { Remove(); }
    void ResetForBattle();
    void Deactivate();

    // ---- Turns ----
    // The round handler: the unit awaits a turn again with its per-turn flags cleared.
    virtual void ResetTurn(bool newRound);
    // The manager passed over the unit's turn: one out-of-action turn has gone by; at none left
    // the unit is back in play.
    virtual void TurnTick();

    // ---- Visibility ----
    void UpdateVisibility(bool force);
    // The central state's detection radius for a depth level (surface, shallow, deep): its
    // per-depth triple `battleFactors2`; 0 when the state holds none for the level.
    static float DetectionRadius(int32_t depth);
    // The layers the unit queries search (detection, move rays, line of sight, shell blasts): the
    // unit layer units are authored on, and the shown-unit layer the battle moves a seen unit to.
    // A hidden unit's layer is left out: what is hidden is neither hit nor in the way.
    static int32_t UnitLayerMask();
    bool IsDetected();
    // The owner's side is the side on turn (the side whose units reveal the fog).
    bool OwnerOnTurn();

    // ---- Event handlers ----
    void ShowAimIndicator(bool on);
    void SetStatusVisible(bool shown);
    void OnTeamChanged() { InitOwnership(); }
    void OnCameraChanged(float zoom, float distance);
    // Whether the last OnCameraChanged asked for the status display's frame.
    bool frameShown;
    // The display above the unit; null without one.
    Ref<IUnitStatusDisplay> statusDisplay;
    // The unit's number after its name on the display (two units of one name tell apart).
    void AppendIdToLabel();
    // The message Init sends the unit's object: its display spawner (if any) makes the display.
    static Ref<System::String> SpawnDisplayMessage();

    // The scene's battle manager (none is made), its views, the owner's player record.
    static Ref<BattleManager> Manager();
    static Ref<System::Collections::Generic::List<Ref<IBattleView>>> Views();
    Ref<PlayerRecord> Owner();
    // The computer plays this unit: its owner is a computer player, or the autoplayed one.
    bool OwnerIsComputer();

protected:
    bool ManagerOver();
};
} // namespace Game
