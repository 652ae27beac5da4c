#pragma once
// Turret and AircraftLauncher: the weapons a battle unit carries on its child objects, each a
// WeaponBase with the weapon record (WeaponData) the ship model builder gave its mount.
//
// A turret turns within the arc of its mounting, fires salvos of pooled shells (Shell) for the
// battle manager's order, counts its salvos and reloads over turns. The selected turret (the
// manager's `selectedWeapon`) is aimed by the manager's heading, power and distance orders and
// fires at power x range x the range factor; the other turrets of a ship that fires all its
// guns shoot at the manager's aim marker when their record allows `autoFire`. When the last
// shell of the selected turret's salvo has landed, the turret clears the manager's turret and
// runs its TurretSalvoRoutine, which hands the turn on to the active unit ("OnWeaponDone").
//
//     Ref<Turret> gun = mount->AddComponent<Turret>();
//     gun->data = ShipFactory::CreateWeaponData(2);      // range, arc, barrels, damage ...
//     gun->shellPrefab = shellPrefab;                     // a prefab carrying a Shell
//     gun->Fire(order);                                   // or the unit's "Fire" message
//
// Messages the turret answers (the names are BattleManager::Messages'): "OnOrderChanged" (a
// heading order), "OnPowerChanged" and "OnAimChanged" (the power changed or the turret was
// chosen: the distance follows the power), "OnDistanceChanged" (a distance order: the power
// follows the distance), "Fire" (an OrderPackage) and "OnNewTurn" (one reload tick). Angles
// are degrees clockwise from the ship's heading seen from above, 0 to 360. Main thread only.
#include <cstdint>

#include "Game/BattleFlow/OrderPackage.h"
#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/WeaponBase.h"

namespace Game
{
class Turret : public WeaponBase
{
    SCRIPT_CLASS(Turret, WeaponBase);

public:
    // Shells and the flash appear this far ahead of the turret (world units); weapons of kind 6
    // sit lower in the hull and fire from further ahead and 10 higher.
    static constexpr float kMuzzleDistance = 15.0f;
    static constexpr float kLongMuzzleDistance = 30.0f;
    static constexpr int32_t kLongMuzzleKind = 6;
    static constexpr float kRaisedMuzzle = 10.0f;
    // Sideways offset of the outer barrels of a two- or three-barrel turret (world x).
    static constexpr float kBarrelSpacing = 2.0f;
    // `IsInArc` allows this much beyond the half arc on each side (degrees).
    static constexpr float kArcTolerance = 1.0f;

    Ref<QuellinEngine::GameObject> shellPrefab;       // pooled; carries a Shell
    Ref<QuellinEngine::GameObject> muzzleFlashPrefab; // pooled; optional
    bool reloading;                                   // a reloading turret does not fire
    float muzzleDistance;
    Ref<WeaponData> turretData; // bound in Start; `data` serves until then
    OrderPackage lastOrder;     // a copy of the last order that fired
    int32_t shotsLeft;          // salvos left before a reload
    int32_t reloadTurnsLeft;
    int32_t landedShells; // shells of the current salvo that have landed
    // Every salvo is spent until the turret has reloaded (kept equal to `reloading`).
    bool outOfAmmunition;
    // A salvo was fired since the last reload tick.
    bool firedThisTurn;

    void ctor();
    void Start();

    // ---- Aiming (pure over the record) ----
    // Clamps `bearing` into the mounting's arc, turns the turret to it at once and returns it.
    float AimAt(float bearing);
    // The clamped bearing AimAt would give, without turning the turret.
    float ClampBearing(float bearing);
    // Whether `bearing` lies within the arc, with one degree of tolerance (limits inclusive).
    bool IsInArc(float bearing);
    // Whether a shot over `distance` world units is within the turret's range.
    bool IsInRange(float distance);
    // Whether nothing but the turret's own ship and the target stands between them (unit and
    // blocking layers).
    bool HasLineOfSight(Ref<QuellinEngine::Transform> target);
    // The bearing of `target` from `turret`, relative to the heading of the turret's root, in
    // [0, 360).
    static float BearingTo(Ref<QuellinEngine::Transform> turret, Ref<QuellinEngine::Transform> target);

    // ---- Orders ----
    void OnHeadingOrder(OrderPackage order);
    void OnPowerOrder(OrderPackage order);
    void OnDistanceOrder(OrderPackage order);
    // Fires a salvo when the turret is ready and the order lies within range and arc; a refused
    // order uses no shot and does nothing else.
    void Fire(OrderPackage order);
    // Once per turn: counts the reload down, or refills the shots.
    void ReloadTick();
    // Each shell of a salvo calls this once when it has exploded.
    void OnShellLanded();
    // The routine that hands the turn on after a salvo.
    Ref<System::Collections::IEnumerator> AfterSalvo();

    // ---- The manager's messages, by their names ----
    void OnOrderChanged(OrderPackage order) { OnHeadingOrder(order); }
    void OnPowerChanged();
    void OnAimChanged();
    void OnDistanceChanged();
    void OnNewTurn() { ReloadTick(); }
    // Turns taken unit by unit send no per-turn message: there a unit's turn comes once a round.
    void OnNewCycle(bool newCycle) override;

    // The record the turret works with: `turretData`, or `data` before Start.
    Ref<WeaponData> Record();
    // Whether this turret is the battle manager's selected weapon.
    bool IsSelected();

private:
    void SetReloading(bool value);
    float RangeFactor();
};

// AircraftLauncher: a carrier's hangar, a WeaponBase whose record is its AircraftData (`data`),
// with a second record (`flyoverData`) for flyovers. The manager's three launcher messages choose
// the launch (`launchMode`): "LauncherCommand1" a strike at a unit (1), "LauncherCommand2" a
// patrol (2: it counts as an interceptor against enemy strikes until the round ends),
// "LauncherCommand3" a flyover of a point (3). The fire message ("Fire") then asks the scene's
// AirStrikeController for the flight and the carrying unit counts the launch. `reloadTurns` is set
// by the computer opponent and cleared at the end of a round.
//
//     Ref<AircraftLauncher> hangar = mount->AddComponent<AircraftLauncher>();
//     hangar->data = ShipFactory::CreateAircraftData(1);
//     hangar->LauncherCommand1();  hangar->Fire(order);    // -> AirStrikeController::LaunchStrike
class AircraftLauncher : public WeaponBase
{
    SCRIPT_CLASS(AircraftLauncher, WeaponBase);

public:
    static constexpr int32_t kNoLaunch = 0;
    static constexpr int32_t kStrike = 1;
    static constexpr int32_t kPatrol = 2;
    static constexpr int32_t kFlyover = 3;
    // The flyover's aircraft kind, whatever the launcher's own aircraft.
    static constexpr int32_t kFlyoverKind = 2;

    int32_t launchMode;
    int32_t reloadTurns;
    // The flyover's record. A launcher loaded or copied from a prefab holds the blank record the
    // loader gives every unset record field (kind 0, no plane to fly), so Fire builds the table's
    // record whenever the held one is not of the flyover kind.
    Ref<AircraftData> flyoverData;

    void ctor() {}
    Ref<AircraftData> Aircraft() { return scriptrt::As<AircraftData>(data); }
    int32_t get_condition() { return data == nullptr ? 0 : data->condition; }

    void LauncherCommand1() { launchMode = kStrike; }
    void LauncherCommand2() { launchMode = kPatrol; }
    void LauncherCommand3() { launchMode = kFlyover; }
    void CancelLaunch();
    // Launches the chosen flight for `order`; a destroyed launcher or one without a launch chosen
    // does nothing.
    void Fire(OrderPackage order);
    void TakeDamage(DamagePackage hit) override { WeaponBase::TakeDamage(hit); }
    // The end of a round: the patrol lands and the reload counter clears.
    void OnNewCycle(bool newCycle) override;
};
} // namespace Game
