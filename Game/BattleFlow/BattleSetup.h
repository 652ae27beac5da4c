#pragma once
// BattleSetup: turns a loaded battle scene into a running battle. One per battle scene; the
// engine calls Awake, then runs Start's routine (BattleSetupRoutine) as a coroutine, which
// normally ends inside the first frame:
//
//     central state (players, fleets, match options)  +  scene (fleet groups, markers, camera)
//        -> the manager's registries emptied, every taking-part player's fleet placed on a fleet
//           group, the units registered by player and initiative, pickups scattered, the camera
//           sent to the first unit, and BeginFirstTurn / OnUnitsReady one second later.
//
// Fleet groups are objects tagged "FleetGroup" (a FleetGroupMarker, UnitPlaceholder children),
// used in name order; a fleet may also come from a group prefab loaded from "fleets/<name>" in the
// resources. Non-ship units go on objects tagged "ExtraUnit" (ExtraUnitMarker). Pickups are
// instances of `powerUpPrefab` placed where ships can reach them, at least 1500 units from every
// unit and every other pickup, within the camera's free bounds.
//
// A scene without the battle manager, the marker and shot objects or the camera rig is refused
// with one error naming what it lacks, and no battle starts. A fleet that finds no group (more
// drawing players than groups) or whose group prefab does not load is left out with one error.
// An online match (game mode 3) without a connected peer gets no pickups and no carried
// power-ups; with one, the routine says it is ready and waits frame by frame, one log line a
// frame, until the peer has said so too, then places the pickups (only the host scatters new
// ones) and sends their layout, which the guest adopts (OnlineBattle).
// Not built here: terrain detail, the grid map's smoothing, VR rigs, the battle playlist, fog
// colour, camera paths beyond their shorter delay, and analytics.
//
// A resumed battle (the central state's `resumeFromSetup` with its `gameSetup` record) places
// its saved ships with their unit ids, its saved crates instead of new ones, restores the first
// stage of its snapshot once the units stand and the second when they are ready, and then clears
// the flag. Main thread only.
#include <cstdint>
#include <vector>

#include "Game/Records/PlayerRecord.h"
#include "Game/Records/ShipData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/DateTime.h"

namespace Game
{
class BattleManager;
class BattleSetup;
class CameraController;

// What the set-up keeps from step to step (its placement state among it).
class BattleSetupRoutine : public System::Object
{
    SCRIPT_CLASS(BattleSetupRoutine, System::Object);

public:
    using GameObject = QuellinEngine::GameObject;
    template<class T>
    using List = System::Collections::Generic::List<T>;

    // The group index of a row whose group is a prefab; such rows block no scene group.
    static constexpr int32_t PrefabGroupIndex = 1000;
    // The group index of a row that found no group.
    static constexpr int32_t kNoGroup = -1;

    Ref<BattleSetup> owner;
    Ref<scriptrt::Array<Ref<GameObject>>> fleetGroups; // by name
    Ref<scriptrt::Array<Ref<GameObject>>> extraMarkers;
    int32_t takingPartCount;
    int32_t markedGroupIndex;
    int32_t unmarkedGroupIndex;
    bool markedGroupFound;
    Ref<scriptrt::Array2<int32_t>> assignmentTable; // [row, 0] player index, [row, 1] group index
    Ref<List<Ref<ShipData>>> nonShipUnits;
    Ref<List<Ref<PlayerRecord>>> players;
    int32_t highestInitiative;
    QuellinEngine::Vector3 focusPosition;
    Ref<GameObject> cameraPathObject;
    bool started; // the battle's first turn is scheduled

    void ctor() { highestInitiative = -1; }

    Ref<System::Collections::IEnumerator> Run();

    // ---- The steps, in order (each also alone, for the tests) ----
    // The scene objects the set-up needs: false, with one error naming the missing ones.
    bool CheckScene();
    // The fog of war's blur passes by the quality level.
    void SetFogQuality();
    // Every active terrain's heightmap pixel error by the quality tier (none without terrain).
    static void TuneTerrain();
    static float PixelErrorFor(bool vrBuild, int32_t qualityTier);
    void ResetManager();
    // Steps 1 to 9 of fleet placement.
    void PlaceFleets();
    void FindGroups();
    void FindWaypoints();
    void ChooseGroups();
    void PlaceRow(int32_t row);
    void PlaceNonShipUnits();
    void RegisterByPlayer();
    void RegisterInitiatives();
    void FocusCamera();
    void ScheduleFirstTurn();
    void SortFleets();

private:
    Ref<GameObject> GroupObject(int32_t row, int32_t group);
    void PlaceScenarioFleet(int32_t player, Ref<GameObject> group);
    void PlacePlayerFleet(int32_t player, Ref<GameObject> group, bool prefabGroup);
    bool OnlineReady();
};

class BattleSetup : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BattleSetup, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    using Vector3 = QuellinEngine::Vector3;

    struct Statics
    {
        System::DateTime battleStartTime; // written once per battle by the routine
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static System::DateTime get_battleStartTime() { return S().battleStartTime; }

    // Pickup placement limits.
    static constexpr int32_t kPickupTries = 100;
    static constexpr float kNavigationReach = 10.0f;
    static constexpr float kMinPickupDistanceSquared = 2250000.0f; // 1500 units
    static constexpr float kSeaFloorLimit = -5.0f;
    // Seconds from the set-up to the first turn, and to the units-ready message with a camera path.
    static constexpr float kFirstTurnDelay = 1.0f;
    static constexpr float kCameraPathDelay = 0.3f;

    // The resources folder of fleet-group prefabs, and the message names the set-up sends.
    static Ref<System::String> FleetPrefabFolder();
    static Ref<System::String> UnitsReadyMessage();

    Ref<GameObject> alwaysSpawnedPrefab;
    Ref<GameObject> powerUpPrefab;
    Ref<GameObject> fallbackScenePrefab;
    // The VR form's objects, made only in VR builds: the rig the routine makes, the sky of the VR
    // view, the flat view's camera object (switched off; the tagged main camera when the scene
    // names none) and the objects Awake makes before the HUD, in order (the HUD's wake-up takes
    // its world-space copies from them).
    Ref<GameObject> vrRigPrefab;
    Ref<QuellinEngine::Material> vrSkybox;
    Ref<GameObject> mainCameraObject;
    Ref<scriptrt::Array<Ref<GameObject>>> vrPrefabs;
    Ref<BattleSetupRoutine> routine; // the running set-up, kept where the collector sees it

    void Awake();
    Ref<System::Collections::IEnumerator> Start();
    // Awake's VR step: the VR sky, the flat camera off, the VR objects made in order.
    void MakeVrForm();
    void BeginFirstTurn();
    void OnUnitsReady();
    // Builds the unit of `kind` for `data` at `at` with the ship model builder and registers it
    // with the battle manager; null (with an error) when nothing could be built.
    static Ref<GameObject> SpawnUnit(int32_t kind, Ref<ShipData> data, Ref<Transform> at, int32_t unitId);
    void PlacePowerUpPickups();
    // Whether a pickup at `at` keeps 1500 units from every unit and every pickup placed before.
    static bool PickupPlaceIsFree(Vector3 at, const std::vector<Vector3>& units, const std::vector<Vector3>& pickups);
    // Whether every active terrain's surface at `at` lies below the sea floor limit of -5.
    static bool PickupPlaceIsSea(Vector3 at);
    // The area pickups are scattered over: the camera's free bounds (half extents on x and z).
    static bool PickupArea(float& halfX, float& halfZ);
};
} // namespace Game
