#pragma once
// AirStrikeController: the one scene behaviour that flies air strikes. A power-up or a carrier's
// AircraftLauncher asks it for a flight; it keeps a pool of plane instances per aircraft type
// (`aircraftObjects`, indexed by AircraftData::kind) and moves the formation root (its own
// object) along the flight's heading with a move-by tween while every plane flies an authored
// AirplanePath placed under it.
//
//     Ref<AirStrikeController> strikes = AirStrikeController::Find();   // "AirStrikeController"
//     strikes->LaunchStrike(nullptr, ShipFactory::CreateAircraftData(1), order);  // power-up
//     strikes->LaunchFlyover(nullptr, ShipFactory::CreateAircraftData(2), order);
//
// LaunchStrike settles the whole anti-aircraft battle at launch, in one pass over the units around
// the manager's target point (`order.targetPosition`): the squadron's losses and remaining
// `strength`, the first interceptor's damage and whether the strike hits. The flight then only
// shows the outcome: the path set, smoke, planes exploding on the way, and the drops made by
// OnFlightUpdate while the formation is over the target (BombImpact for bombs, pooled torpedo
// shells otherwise). OnFlightComplete ends every flight once and hands the turn back
// (FinishStrike). Camera moves, notices and sounds are calls on the manager's views.
//
// Over land the formation climbs: a terrain counts as land at a point when its sampled height
// there exceeds the size of its own y position (a sunken sea-floor terrain does not). A strike flies
// 40 over the first such terrain at the target (and starts as high over the first at its start
// point), a flyover just over the last one; drops over land lie on the surface.
//
// A launch the scene cannot fly (an aircraft kind without an entry, a model or a path set, a
// plane without a look for the player) logs one error, changes nothing and still hands the turn
// back. Distances are world units, times seconds of scaled time, angles degrees. Main thread only.
#include <cstdint>

#include "Game/BattleFlow/OrderPackage.h"
#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/AirplanePath.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
class AirStrikeController;

// The alternative looks of a plane model; the flight shows the one of the current player.
class AircraftVariants : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AircraftVariants, QuellinEngine::CodeBehaviour);

public:
    Ref<scriptrt::Array<Ref<QuellinEngine::GameObject>>> variants;
    // Hides every look and shows look `index`; its transform, or null when there is none.
    Ref<QuellinEngine::Transform> Show(int32_t index);
};

// A plane lost on the way: after `delay` seconds the model, when still shown, explodes and hides;
// when the plane's Aircraft flies that model, the aircraft stops as destroyed (it hides the model
// and raises its state event, so its fall effect stays idle), and the plane's next formation
// launches it again.
class AircraftCrashRoutine : public System::Object, public System::Collections::IEnumerator
{
    SCRIPT_CLASS(AircraftCrashRoutine, System::Object);

public:
    float delay;
    Ref<QuellinEngine::GameObject> model;
    Ref<AirStrikeController> controller;

    void ctor() {}
    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return current; }
    void Reset() override;

private:
    int32_t state;
    Ref<System::Object> current;
};

class AirStrikeController : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AirStrikeController, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    using Vector3 = QuellinEngine::Vector3;
    template<class T>
    using List = System::Collections::Generic::List<T>;
    using ObjectArray = scriptrt::Array<Ref<GameObject>>;

    // Flight distances (tween z amounts) and speeds.
    static constexpr float kStrikeDistance = 800.0f;
    static constexpr float kShortDistance = 600.0f; // a squadron wiped out
    static constexpr float kStrikeSpeed = 100.0f;
    static constexpr float kStrikeDelay = 0.2f;
    static constexpr float kFlyoverDistance = 700.0f;
    static constexpr float kFlyoverSpeed = 150.0f;
    static constexpr float kFlyoverApproach = -400.0f;
    static constexpr float kLandMargin = 40.0f; // a strike's height over land
    // Launcher kind whose flight keeps the launcher's own heading.
    static constexpr int32_t kLauncherHeadingKind = 3;

    // What the battle's central values give; the other members of the battle read the same.
    struct Tuning
    {
        float strikeRadius = 400.0f; // the anti-aircraft search around the target (x range factor)
        int32_t repairAmount = 50;   // what a repair power-up gives
    };
    static Tuning& T()
    {
        static Tuning s;
        return s;
    }

    // The scene object's fixed name, the plane's model child, the views' texts and sound groups.
    static Ref<System::String> ObjectName();
    static Ref<System::String> ModelChildName();
    static Ref<System::String> SquadronLostTerm();
    static Ref<System::String> InterceptorsDownTerm();
    static Ref<System::String> AttackAbortedTerm();
    static Ref<System::String> NoTorpedoOverLandTerm();
    static Ref<System::String> TorpedoShortRangeTerm();
    static Ref<System::String> Separator();
    static Ref<System::String> FlakSound();
    static Ref<System::String> FlightSound();
    // The message FinishStrike sends to hand the turn back.
    static Ref<System::String> StrikeDoneMessage();
    // The scene's controller (by its object's name), or null.
    static Ref<AirStrikeController> Find();

    // ---- Inspector ----
    Ref<GameObject> bombExplosionPrefab, planeExplosionPrefab, flakBurstPrefab, splashPrefab, torpedoPrefab;
    Ref<GameObject> damageSmokePrefab, flyoverMarkerPrefab;
    Ref<ObjectArray> abortPathPrefabs, damagedPathPrefabs, downedPathPrefabs;
    Ref<scriptrt::Array<AircraftObject>> aircraftObjects;

    // ---- State ----
    Ref<Transform> cachedTransform; // the formation root
    Ref<Transform> cameraTarget;
    Ref<AircraftData> aircraftData;
    OrderPackage launchOrder;
    AircraftObject currentAircraft;
    int32_t strength;
    bool attackHits;
    int32_t aaGunCount;
    int32_t fightersDowned;
    int32_t dropsDone;
    float bombTimer, flakTimer, flakInterval;
    float startAltitude;
    float flakRange;
    bool inFlight;       // between a launch and its OnFlightComplete
    Vector3 targetPoint; // the target of the current flight
    // The enemy flak systems this strike started.
    Ref<List<Ref<QuellinEngine::ParticleSystem>>> activeFlak;
    Ref<scriptrt::Array<Ref<List<Ref<GameObject>>>>> planePools;
    Ref<List<Ref<AirplanePath>>> activePaths;
    Ref<List<Ref<GameObject>>> activeSmoke;

    void ctor();
    void Awake();

    // ---- Launches ----
    void LaunchStrike(Ref<GameObject> launcher, Ref<AircraftData> data, OrderPackage order);
    void LaunchFlyover(Ref<GameObject> launcher, Ref<AircraftData> data, OrderPackage order);
    // The tween's callbacks.
    void OnFlightUpdate();
    void OnFlightComplete();
    static void FinishStrike();

    // ---- Bombing run and flak ----
    // One frame of the run over `deltaTime` seconds (what OnFlightUpdate does with the frame time).
    void AdvanceRun(float deltaTime);
    void UpdateFlak(float deltaTime);
    void AimFlak();
    void BombImpact(int32_t damage, Vector3 point);
    Ref<AircraftCrashRoutine> CreateCrashRoutine(Ref<GameObject> model, float delay);

    // The anti-aircraft battle of a strike at `target` (step 5 of a launch): counts the guns,
    // flak emitters and patrols of the enemy units around it, damages the first patrol by `roll`
    // and returns the squadron's losses; adds to `contacts` and `fighters`, sets `aaGunCount`,
    // `activeFlak` and `fightersDowned`.
    int32_t ResolveAirBattle(Vector3 target, int32_t roll, int32_t& contacts, int32_t& fighters);

    // The altitude over land at `at`: `cruise`, raised to the land's surface plus `margin` over the
    // first terrain that counts as land there (or the last one, `lastWins`).
    static float AltitudeOver(Vector3 at, float cruise, float margin, bool lastWins);
    // The drop point (x, 0, z) raised onto the surface of the first land terrain under it.
    static Vector3 DropPointOnSurface(Vector3 point);

    // The anti-aircraft search's mask (the unit layers), and the bombs' (units and obstacles).
    static int32_t UnitMask();
    static int32_t BombMask();

private:
    // Whether the scene can fly `data` for the current player; logs the reason once when not.
    bool CanFly(Ref<AircraftData> data, bool strike, int32_t variant);
    Ref<ObjectArray> PathSet(bool hits);
    // Activates the planes of the current aircraft and starts their paths; the last shown look.
    Ref<Transform> FormUp(Ref<ObjectArray> paths, float pathSpeed, int32_t variant);
    void StartFlight(float distance, float delay, float speed, bool withUpdate);
    // Ends the current flight's objects; FinishStrike follows only when `handBack`.
    void EndFlight();
    int32_t CurrentVariant();
};
} // namespace Game
