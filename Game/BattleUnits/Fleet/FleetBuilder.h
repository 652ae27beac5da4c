#pragma once
// FleetBuilder: the logic of the fleet-building screen. A player spends `points` on ships from a
// catalog of ship types, sees each bought ship as a model in a row of slots, opens one to change
// the weapon on a turret mount or the aircraft on an aircraft mount, picks its captain within
// `captainPoints` and trains that captain (level and power-ups). Every decision is made here; the
// FleetBuilderPanel only builds and fills the interface.
//
//     builder->Begin(600, nation, 0);   // mode 0: the fleet set-up before a battle (the menus)
//     builder->AddShip(2);              // buys catalog ship 2 into the first empty slot
//     builder->OpenDetails();           // the selected ship's mounts and captains
//     builder->SelectMount(0); builder->AssignWeapon(3);
//     builder->Hide();                  // the opener reads `slots` and `points` first
//
// Modes: 0 the fleet set-up (opened by the fleet menu), 1 reinforcements bought during a battle,
// 2 refitting the ships already in a battle (both opened by the battle scene, which registers an
// IFleetBuilderSide for the side's ships and its message window). States: 0 closed, 1 overview,
// 2 the details of the selected ship.
//
// Every refusal is a message and leaves the state as it was: no empty slot (or, in mode 1, no
// room for more units), the reinforcement cap (mode 1), too few points, too few captain points,
// a locked ship, weapon or aircraft type. A slot or power-up button whose name is not a number
// logs an error and is ignored. While the training view is open the captain's training is
// refunded into `points`; leaving it without ConfirmTraining (Close, Hide, another slot) takes
// the refund back and restores the captain's power-up list, so the view never gives free points.
//
// While it exists the builder is the registered fleet editor (FleetEditing::S().editor): the
// slot icons select a slot, the type cards buy a ship and the captain rows pick a captain.
// A scene behaviour instantiated from a prefab by its opener, reached through `S().instance`.
// Main thread only.
#include <cstdint>

#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/FleetEditing.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Records/ShipData.h"
#include "Game/Records/ShipExtraData.h"
#include "Kits/Packages/TouchControls/TouchGestures.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace Game
{
class CameraController;
class FleetBuilderPanel;

class FleetBuilder : public QuellinEngine::CodeBehaviour, public IFleetEditor
{
    SCRIPT_CLASS(FleetBuilder, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    template<class T>
    using List = System::Collections::Generic::List<T>;

    struct Statics
    {
        Ref<FleetBuilder> instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    static constexpr int32_t kClosed = 0;
    static constexpr int32_t kOverview = 1;
    static constexpr int32_t kDetails = 2;
    static constexpr int32_t kSetupMode = 0;
    static constexpr int32_t kReinforcementMode = 1;
    static constexpr int32_t kRefitMode = 2;
    static constexpr int32_t kSwipeGestureMode = 3;
    static constexpr int32_t kCarrierType = 5;
    static constexpr float kSlotSpacing = -75.0f;
    static constexpr float kCameraDepth = -250.0f;
    static constexpr int32_t kPresetView = 5;
    static constexpr float kTapRadiusFactor = 1.3f;
    static constexpr int32_t kMaxTrainingLevel = 100;

    // ---- Fields, in declaration order ----
    Ref<GameObject> sceneHelperPrefab;
    Ref<scriptrt::Array<Ref<Transform>>> slotPositions;
    int32_t points;
    int32_t captainPoints;
    int32_t nation;
    Ref<GameObject> builderRoot;
    Ref<scriptrt::Array<Ref<ShipData>>> slots; // null = an empty slot
    int32_t gestureMode;
    Ref<scriptrt::Array<int32_t>> shipTypesFull;
    Ref<scriptrt::Array<int32_t>> shipTypesReduced;
    Ref<scriptrt::Array<int32_t>> weaponTypesOffered;
    Ref<scriptrt::Array<int32_t>> aircraftTypesOffered; // element 0 unused
    Ref<scriptrt::Array<Ref<ShipData>>> shipCatalog;
    Ref<scriptrt::Array<Ref<WeaponData>>> weaponCatalog;
    Ref<List<Ref<WeaponData>>> fittingWeapons;
    Ref<scriptrt::Array<Ref<AircraftData>>> aircraftCatalog; // element 0 null
    Ref<List<Ref<AircraftData>>> aircraftChoices;
    Ref<scriptrt::Array<Ref<GameObject>>> slotModels;
    int32_t selectedSlot;
    int32_t selectedMount;
    int32_t selectedAircraftMount;
    int32_t state;
    Ref<scriptrt::Array<Ref<ShipExtraData>>> captainChoices;
    int32_t trainingPowerUpCost;
    int32_t trainingLevelCost;
    int32_t trainingLevel;
    Ref<List<int32_t>> trainingPowerUps;
    int32_t slotCount;
    Ref<GameObject> menuObject;
    Ref<GameObject> cameraPathObject;
    Ref<GameObject> stageObject;
    bool inMenu;
    int32_t mode;
    Ref<GameObject> vrPanelObject;
    Ref<Transform> vrSlotRow;
    float vrScrollMin;
    float vrScrollMax;
    float vrScrollSpeed;
    Ref<GameObject> vrHelperPrefab;
    Ref<GameObject> vrHelperObject;

    // The captain whose training view is open, and what it held when the view opened (for the
    // take-back when the view is left without confirming); null while no view is open.
    Ref<ShipExtraData> trainingCaptain;
    Ref<List<int32_t>> trainingSavedPowerUps;
    int32_t trainingRefund; // what OpenTraining put into `points`
    bool started;

    void ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    // ---- Gestures ----
    void OnSwipe(Ref<TouchControls::Gesture> gesture);
    void OnTap(Ref<TouchControls::Gesture> gesture);
    void OnIgnoredGesture(Ref<TouchControls::Gesture> gesture) {}

    // ---- The screen ----
    void Begin(int32_t budget, int32_t forNation, int32_t builderMode);
    void SelectSlotObject(Ref<GameObject> slotObject);
    void AddShip(int32_t catalogIndex);
    // Mode 2: the current side's ships in battle become the slots (the battle's own records).
    void LoadExistingFleet();
    // The same from a list the opener holds (a territory's ships), the list's own records.
    void LoadFleet(Ref<List<Ref<ShipData>>> ships);
    void OpenDetails();
    void SelectMount(int32_t mountIndex);
    void AssignWeapon(int32_t cardIndex);
    void SelectAircraftMount(int32_t mountIndex);
    void AssignAircraft(int32_t cardIndex);
    void AssignCaptain(int32_t listIndex);
    void RemoveSelectedShip();
    void OpenTraining();
    void ChangeTrainingLevel();
    // The training view's level slider (0-100) sets the level, then ChangeTrainingLevel.
    void SetTrainingLevel(float level);
    void ToggleTrainingPowerUp(Ref<GameObject> button);
    void ConfirmTraining();
    void Close();
    void Hide();
    void BackFromDetails();
    void BackFromMount();
    void ShowHint();
    void ScrollSlots(float x);
    void SetVrObjectVisible(bool visible);

    // ---- Locks and messages ----
    bool IsShipTypeUnlocked(int32_t type);
    bool IsWeaponTypeUnlocked(int32_t type);
    bool IsAircraftTypeUnlocked(int32_t type);
    void ShowMessageText(Ref<System::String> text);
    void ShowMessageTerm(Ref<System::String> term);

    // ---- Reading ----
    Ref<ShipData> SelectedShip();
    int32_t FilledSlotCount();
    // The filled slots in slot order.
    Ref<List<Ref<ShipData>>> FilledSlots();
    // The ship types on offer (by the build's reduced-catalog switch).
    Ref<scriptrt::Array<int32_t>> OfferedShipTypes();
    // Every turret and aircraft launcher under a slot model, in the order the model lists them.
    static Ref<scriptrt::Array<Ref<WeaponData>>> MountRecords(Ref<GameObject> model);
    // The weapons of `catalog` that fit a mount of class `mountClass`, in catalog order.
    static Ref<List<Ref<WeaponData>>> FittingWeapons(Ref<scriptrt::Array<Ref<WeaponData>>> catalog, int32_t mountClass);

    // ---- IFleetEditor ----
    void SelectFleetSlot(int32_t slot) override;
    void AssignShipType(int32_t cardIndex) override { AddShip(cardIndex); }
    void SelectExtra(int32_t index) override { AssignCaptain(index); }

    Ref<TouchControls::GestureHandler> swipeHandler;
    Ref<TouchControls::GestureHandler> tapHandler;
    Ref<TouchControls::GestureHandler> ignoredHandler;

private:
    Ref<FleetBuilderPanel> Panel();
    void EmptySlots();
    void DestroySlotModels();
    void PlaceModel(int32_t slot, Ref<ShipData> ship);
    void SelectSlot(int32_t slot, Ref<GameObject> slotObject);
    // The row of slots may run outside the bounds of the scene's camera (the campaign map keeps
    // the preset view's x from 0 up while the row runs toward negative x): its area is held on
    // the camera from Begin until the builder closes, so the camera reaches every slot.
    void HoldSlotArea(Ref<CameraController> camera);
    void ReleaseSlotArea();
    // Leaves an unconfirmed training view: the refund is taken back and the list restored.
    void AbandonTraining();
    void StoreHint(int32_t& counter, int32_t keyIndex);
    bool RefuseLocked(int32_t achievement);
    int32_t PowerUpPrice(int32_t kind);
};
} // namespace Game
