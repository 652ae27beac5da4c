#pragma once
// BattleAiController: the computer's side of a battle. One lives in the battle scene; it publishes
// itself (`S().Instance`) and registers as the units' opponent (`BattleUnit::S().opponent`). When
// the battle selects a unit of a computer player, the unit hands it over (`BeginUnitTurn`); from
// then on the per-frame state machine plays that unit's turn only through the battle manager's
// selection and order operations, exactly as a human does from the HUD: move (ships), fire the
// guns one by one, use the player's power-ups, give up when the side can no longer fight, end the
// turn. Units call back when an order has been carried out (`ResumeFiring`, `ResumeAfterDelay`,
// `EndUnitActions`); a watchdog ends a turn that has made no progress for 16 seconds.
//
//     Ref<BattleAiController> ai = sceneObject->AddComponent<BattleAiController>();  // Awake registers it
//     ...                      // the battle selects a computer unit -> ai->BeginUnitTurn(selection)
//
// States (`state`): 0 idle, 1 power-ups, 3 move, 4 fire guns, 5 launch, 6 concede check, 7 waiting
// for a unit's callback, 8 end of the turn. Random draws go through the engine's Random, so a seeded battle
// plays the same. Main thread only.
#include <cstdint>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/IUnitOpponent.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/Turret.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
class BattleAiController : public QuellinEngine::CodeBehaviour, public IUnitOpponent
{
    SCRIPT_CLASS(BattleAiController, QuellinEngine::CodeBehaviour);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    using Vector3 = QuellinEngine::Vector3;

    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kPowerUps = 1;
    static constexpr int32_t kMove = 3;
    static constexpr int32_t kFireGuns = 4;
    static constexpr int32_t kLaunch = 5;
    static constexpr int32_t kConcedeCheck = 6;
    static constexpr int32_t kWaiting = 7;
    static constexpr int32_t kEndTurn = 8;

    // Manoeuvre modes of a computer ship (ShipHull::linkMode).
    static constexpr int32_t kHold = 0;
    static constexpr int32_t kWander = 1;
    static constexpr int32_t kWaypoint = 2;
    static constexpr int32_t kKeepCourse = 3;
    static constexpr int32_t kRetreat = 4;

    static constexpr float kWatchdogSeconds = 16.0f;
    static constexpr float kResumeDelay = 1.0f;
    // Course planning: an approach stops this near, slows down nearer than the second distance,
    // turns broadside within the third.
    static constexpr float kApproachStop = 700.0f;
    static constexpr float kApproachSlow = 1200.0f;
    static constexpr float kBroadsideDistance = 2000.0f;
    static constexpr float kRetreatDistance = 2000.0f;
    static constexpr float kNavSampleRadius = 2000.0f;
    static constexpr float kNoDistance = 500000.0f;

    // The retreat point's object, made on demand.
    static Ref<System::String> RetreatMarkerName();
    // The surrender message shown on the HUD.
    static Ref<System::String> SurrenderTerm();
    // The watchdog's warning before the ship's name.
    static Ref<System::String> WatchdogWarning();

    struct Statics
    {
        Ref<BattleAiController> Instance; // the controller that woke last
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // ---- State ----
    bool lastShotHit;
    int32_t shotCount;
    float stateTimer;
    int32_t aimStep; // 0..5, narrows the aiming error
    Ref<BattleUnit> currentUnit;
    Ref<ShipHull> currentShip;
    int32_t state;
    Ref<List<Ref<BattleUnit>>> targets;
    Ref<List<int32_t>> targetScores;
    Ref<List<Ref<GameObject>>> visitedWaypoints;
    bool firstShot;

    void ctor() { firstShot = true; }
    void Awake();
    void Start() { ResetState(); }
    void OnDestroy();
    void ResetState();
    void Update();

    // ---- IUnitOpponent ----
    void BeginUnitTurn(ObjectSelectionPackage package) override;
    // Starts ResumeAfterDelayRoutine on the controller.
    void ResumeAfterDelay() override;
    void ResumeFiring() override { state = kFireGuns; }
    void EndUnitActions() override { state = kPowerUps; }
    bool get_lastShotHit() override { return lastShotHit; }
    void set_lastShotHit(bool value) override { lastShotHit = value; }
    int32_t get_shotCount() override { return shotCount; }
    void set_shotCount(int32_t value) override { shotCount = value; }
    // One second of scaled time, then state 4.
    Ref<System::Collections::IEnumerator> ResumeAfterDelayRoutine();

    // ---- Targets ----
    void CollectTargets();
    Ref<BattleUnit> PickBestTarget(Ref<List<int32_t>> indices);
    Ref<List<int32_t>> TargetsInReach(Ref<Turret> gun);
    static float RelativeBearing(Ref<Transform> from, Vector3 point)
    {
        return BattleManager::GetRelativeBearing(from, point);
    }
    // Spends the player's power-ups (state 1).
    void UsePowerUps();

    // ---- Launches ----
    // Flies one of the current unit's ready launchers (`index` among its launchers): a strike at
    // a unit, a patrol over our own unit against an enemy carrier, or a flight to a point over a
    // hidden or submerged target. With nothing to fly at, the launcher sits out the turn.
    void LaunchWeapon(Ref<AircraftLauncher> launcher, int32_t index);

    // ---- Gunnery ----
    void AimAndFireGun(Ref<Turret> gun, int32_t index);

    // ---- Manoeuvres ----
    void ChooseManoeuvre();
    bool PlanCourse(Ref<Transform> destination, bool approach);
    float ClampTurn(float bearing);

    // ---- The arithmetic the gunnery rests on (pure) ----
    // The distance a gun reckons for a target `y` above the water: longer for targets in the air.
    static float ReckonedDistance(float distance, float y);
    // The bearing error interval against a ship while ranging in.
    static void BearingErrorRange(float distance, float tableError, int32_t aimStep, float& low, float& high);
    // The distance error interval against a ship.
    static void DistanceErrorRange(float distance, float scale, float tableError, int32_t aimStep, float& low,
                                   float& high);
    // The first shot of the controller's life is never less than 3 degrees off.
    static float FirstShotError(float error);
    // A unit that can hide from the other side (submarines).
    static bool IsHideable(const Ref<BattleUnit>& unit);
    // The weapon records carry no anti-air mark yet: no gun counts as anti-air.
    static bool IsAntiAir(const Ref<WeaponData>& weapon) { return false; }

private:
    Ref<BattleManager> Manager();
    Ref<PlayerRecord> PlayerAt(int32_t index);
    bool MissingUnit(const char* where);
    void FireGunsStep();
    void LaunchStep();
    // Not hideable, or its hiding component and its position are both seen.
    static bool InView(const Ref<BattleUnit>& unit);
    // An enemy that can launch and carries strike aircraft (kinds 1, 3, 4).
    static bool CarriesStrikeAircraft(const Ref<BattleUnit>& unit);
    void RefuseLaunch(const Ref<AircraftLauncher>& launcher);
    void ConcedeCheck();
    void Watchdog();
    void IssueMove(int32_t wantedDepth);
    void StopAndFire();
    Ref<BattleUnit> NearestAliveTarget(float& distance);
    void PlaceRetreatMarker(const Ref<BattleUnit>& nearest);
    int32_t WantedDepth();
    bool Eligible(const Ref<BattleUnit>& target);
    // One of the three probe rays (heights 0, 5, -10) along `direction`: whether one hit, with
    // the first hit.
    bool Probe(Vector3 direction, float length, QuellinEngine::RaycastHit& hit);
    bool BelongsToShip(const QuellinEngine::RaycastHit& hit);
    bool IsBlocker(const QuellinEngine::RaycastHit& hit);
    bool BackAway(float heading, float clearance);
    int32_t Mask();

    bool missingWarned;
};

// The two-step routine ResumeAfterDelay starts: a one-second wait, then the controller fires on.
class ResumeAfterDelayRoutine : public System::Object, public System::Collections::IEnumerator
{
    SCRIPT_CLASS(ResumeAfterDelayRoutine, System::Object);

public:
    Ref<BattleAiController> controller;

    void ctor() {}
    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return current; }
    void Reset() override;
    void Dispose() { step = -1; }

private:
    int32_t step;
    Ref<System::Object> current;
};
} // namespace Game
