#pragma once
// BattleSnapshot: the running battle as nine plain records and lists, and back into a freshly set
// up battle scene (the same units and crates as when it was captured). The records hold no scene
// references, only indices, identifiers and values, so the game's JSON utility writes them.
//
//     part  type                              capture               restore
//     1     BattleManagerState                CaptureManagerState   RestoreManagerState
//     2     List<UnitSaveState>               CaptureUnits          RestoreUnits, later RestoreUnitsLate
//     3     List<BattleObjectRecord>          CaptureBattleObjects  RestoreBattleObjects (late)
//     4     List<PowerUpSnapshot>             CaptureCrateStates    (read by the set-up's crate spawner)
//     5     List<CrateOwnerRecord>            CaptureCrateOwners    RestoreCrateOwners
//     6     List<PlayerUnitIndexes>           CaptureHeldPowerUps   RestoreHeldPowerUps
//     7     int[]                             CaptureScores         RestoreScores
//     8     List<AirUnitRecord>               CaptureAirUnits       RestoreAirUnits (late)
//     9     List<Vector3>                     CaptureDropPositions  RestoreDropPositions
//
//     Ref<BattleSnapshotParts> parts = BattleSnapshot::CaptureAll();
//     Ref<String> text = JsonUtility::ToJson(parts);
//     ... the same scene loaded again with the same fleets ...
//     Ref<BattleSnapshotParts> back = BattleSnapshot::PartsFromJson(text); // null: one error line
//     BattleSnapshot::RestoreBattleState(back);      // once the set-up placed the units: 1 2 5 6 7 9
//     BattleSnapshot::RestoreBattleStateLate(back);  // later in the set-up: 2 (late) 3 8
//
// A stored snapshot is outside data: every index is checked against the restored scene, every
// unit identifier and battle-object text looked up. A bad record (an index outside its list, an
// unknown identifier, a value outside its range, a missing part) logs one error line and is
// skipped; the restore goes on with the next record and the battle stays playable. A scene
// without a battle manager restores nothing (one error line). Main thread only.
#include <cstdint>

#include "Game/BattleUnits/UnitSaveState.h"
#include "Game/Foundation/Singletons.h"
#include "Game/Records/PowerUpSnapshot.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

// The snapshot's first part, the manager's turn. Indices are into the manager's `units`; -1 for none.
class BattleManagerState : public System::Object
{
    SCRIPT_CLASS(BattleManagerState, System::Object);

public:
    int32_t roundNumber;
    int32_t currentPlayer;
    int32_t initiativeCeiling;
    int32_t activeUnitIndex;
    int32_t selectedIndex;

    void ctor()
    {
        activeUnitIndex = -1;
        selectedIndex = -1;
    }
};

// The third part's record: one entry of the manager's `battleObjects`. A missing object is recorded as destroyed
// (state 2, counter 0, no identifier).
class BattleObjectRecord : public System::Object
{
    SCRIPT_CLASS(BattleObjectRecord, System::Object);

public:
    int32_t state;
    int32_t counter;
    int32_t firstValue, secondValue; // the values of a kind-0 object
    int32_t pairFirst, pairSecond;   // the values of a kind-7 object
    Ref<System::String> identifier;

    void ctor() {}
};

// The fifth part's record: who holds the power-up of crate `index` (in the manager's `crates`); -1 nobody.
class CrateOwnerRecord : public System::Object
{
    SCRIPT_CLASS(CrateOwnerRecord, System::Object);

public:
    int32_t index;
    int32_t owner;

    void ctor() { owner = -1; }
};

// The eighth part's record: one air unit of the scene: world position, side and the rounds it stays.
class AirUnitRecord : public System::Object
{
    SCRIPT_CLASS(AirUnitRecord, System::Object);

public:
    QuellinEngine::Vector3 position;
    int32_t side;
    int32_t roundsLeft;

    void ctor() {}
};

// The nine parts together, in the order a saved battle stores them.
class BattleSnapshotParts : public System::Object
{
    SCRIPT_CLASS(BattleSnapshotParts, System::Object);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;

    Ref<BattleManagerState> managerState;
    Ref<List<Ref<UnitSaveState>>> units;
    Ref<List<Ref<BattleObjectRecord>>> battleObjects;
    Ref<List<Ref<PowerUpSnapshot>>> crateStates;
    Ref<List<Ref<CrateOwnerRecord>>> crateOwners;
    Ref<List<Ref<PlayerUnitIndexes>>> heldPowerUps;
    Ref<scriptrt::Array<int32_t>> scores;
    Ref<List<Ref<AirUnitRecord>>> airUnits;
    Ref<List<QuellinEngine::Vector3>> dropPositions;

    void ctor() {}
};

class BattleSnapshot : public SceneSingleton<BattleSnapshot>
{
    SCRIPT_CLASS(BattleSnapshot, SceneSingleton<BattleSnapshot>);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;
    using Vector3 = QuellinEngine::Vector3;

    void ctor() {}

    // ---- Manager state ----
    static Ref<BattleManagerState> CaptureManagerState();
    static void RestoreManagerState(Ref<BattleManagerState> state);
    // ---- Units ----
    static Ref<List<Ref<UnitSaveState>>> CaptureUnits();
    static void RestoreUnits(Ref<List<Ref<UnitSaveState>>> records);
    static void RestoreUnitsLate(Ref<List<Ref<UnitSaveState>>> records);
    // ---- Battle objects ----
    static Ref<List<Ref<BattleObjectRecord>>> CaptureBattleObjects();
    static void RestoreBattleObjects(Ref<List<Ref<BattleObjectRecord>>> records);
    // ---- Crate states ----
    static Ref<List<Ref<PowerUpSnapshot>>> CaptureCrateStates();
    // ---- Crate owners ----
    static Ref<List<Ref<CrateOwnerRecord>>> CaptureCrateOwners();
    static void RestoreCrateOwners(Ref<List<Ref<CrateOwnerRecord>>> records);
    // ---- Held power-ups ----
    static Ref<List<Ref<PlayerUnitIndexes>>> CaptureHeldPowerUps();
    static void RestoreHeldPowerUps(Ref<List<Ref<PlayerUnitIndexes>>> records);
    // ---- Scores ----
    static Ref<scriptrt::Array<int32_t>> CaptureScores();
    static void RestoreScores(Ref<scriptrt::Array<int32_t>> scores);
    // ---- Air units ----
    static Ref<List<Ref<AirUnitRecord>>> CaptureAirUnits();
    static void RestoreAirUnits(Ref<List<Ref<AirUnitRecord>>> records);
    // ---- Drop positions ----
    static Ref<List<Vector3>> CaptureDropPositions();
    static void RestoreDropPositions(Ref<List<Vector3>> positions);

    // ---- All nine ----
    static Ref<BattleSnapshotParts> CaptureAll();
    // The first restore stage, once the scene's units are placed: parts 1, 2, 5, 6, 7, 9.
    static void RestoreBattleState(Ref<BattleSnapshotParts> parts);
    // The second stage, later in the set-up: parts 2 (late), 3, 8.
    static void RestoreBattleStateLate(Ref<BattleSnapshotParts> parts);
    // The parts read from a JSON text; null, with one error line, when the text is empty, not
    // JSON, truncated or not a snapshot.
    static Ref<BattleSnapshotParts> PartsFromJson(Ref<System::String> text);
};
} // namespace Game
