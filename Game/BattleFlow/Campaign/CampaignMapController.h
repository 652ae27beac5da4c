#pragma once
// CampaignMapController: the behaviour of the campaign map scene that owns the map's run-time
// state. Start builds the map and its territories for a new or a resumed campaign (from the
// central state), merges the result of the battle just fought, and hands over to the turn cycle:
// selection, the action menu, moves, attacks (captured at once when undefended, otherwise a
// battle scene), scouting, the shipyard and fleet manager, the end of a turn with repairs and
// income, the end of the campaign and the way out. Every window goes through MainSceneController.
//
//     CampaignMapController::get_Instance()->OnTerritoryClicked(territoryObject);
//     controller->BeginMove();   controller->ToggleAllShips();   controller->ConfirmOrder();
//     controller->EndTurn();
//
// The computer's campaign player drives the same operations. One scene serves all four maps: a
// `mapIndex` of -1 keeps the map the menu chose (`campaignMapIndex`). `mapTerritories[i]` has id
// i; a ship is in exactly one territory's list and in `allShips` while it exists.
//
// Console: "territories" (owner, ships and defences of every territory) and "endturn". Every
// campaign event the map logs starts with "[campaign] ".
#include <cstdint>

#include "Game/BattleFlow/Campaign/Territory.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"

namespace Game
{
SCRIPT_DELEGATE(FleetViewChangedHandler, "Game", void(bool));

class CampaignMapController : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CampaignMapController, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using ShipList = System::Collections::Generic::List<Ref<ShipData>>;
    using TerritoryList = System::Collections::Generic::List<Ref<Territory>>;

    struct Statics
    {
        Ref<CampaignMapController> instance;
        Ref<FleetViewChangedHandler> fleetViewChanged;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // ---- Fields, in declaration order ----
    Ref<GameObject> fleetViewPrefab;
    Ref<GameObject> vrFleetViewPrefab;
    Ref<GameObject> mapObject;
    Ref<GameObject> mapExtraObject;
    Ref<GameObject> mapOverlay;
    Ref<GameObject> mapOverlayDetail;
    Ref<scriptrt::Array<Ref<GameObject>>> territoryLayouts;
    int32_t mapIndex;
    Ref<Territory> sourceTerritory;
    Ref<Territory> targetTerritory;
    Ref<GameObject> sourceObject;
    Ref<GameObject> targetObject;
    int32_t currentFaction;
    int32_t currentSide;
    bool isGameOver;
    bool isTurnTransition;
    int32_t orderMode; // 0 none, 1 move, 2 attack
    Ref<ShipList> selectedShips;
    int32_t scoutPointsMax;
    int32_t turnIncome;
    Ref<TerritoryList> mapTerritories;
    float savedCameraZoom;
    bool quitAfterTurn;

    // ---- Statics ----
    static Ref<CampaignMapController> get_Instance() { return S().instance; }
    static void add_FleetViewChanged(Ref<FleetViewChangedHandler> handler);
    static void remove_FleetViewChanged(Ref<FleetViewChangedHandler> handler);
    static void RaiseFleetViewChanged(bool open);
    static bool IsCurrentPlayerHuman();
    static void ApplyOwnerTint(Ref<Territory> territory);
    static void RefreshLabel(Ref<Territory> territory);
    static void Deselect(Ref<Territory> territory);
    // The territory sort key.
    static int32_t TerritorySortKey(Ref<Territory> territory);
    // Makes the camera controller keep the camera's local position and angles as its home values
    // and gives the angles.
    static QuellinEngine::Vector3 GetCameraValue();

    // ---- Start-up ----
    void ctor();
    void Awake();
    void Start();
    void OnDestroy();
    // The method run 2.1 s after start: the opening flight is over, the camera's pose is home.
    void StoreCameraHome();
    // The battle result merge (selectedLevel, battleWinnerIndex, the players' battle lists).
    void MergeBattleResult();
    Ref<System::Collections::IEnumerator> LoadSceneRoutine(Ref<System::String> sceneName);

    // ---- Orders and turns ----
    void OnTerritoryClicked(Ref<GameObject> clicked);
    void BeginMove();
    void ConfirmOrder();
    void CancelOrder();
    void ToggleShipSelection(int32_t index);
    void ToggleAllShips();
    void ExecuteMove();
    bool HasEnoughTransports(int32_t required);
    void MoveSelectedShips();
    void Attack();
    void Scout();
    void OpenShipyard();
    void OpenFleetManager();
    void CloseFleetView();
    void RestoreMapView();
    void ClearSelection();
    void RepairShips();
    void EndTurn();
    void StartOfTurn();
    void CloseNextTurnWindow();
    void CheckCampaignEnd();
    void LoadScene(Ref<System::String> sceneName);
    void ContinueAfterVictory();
    void QuitToMenu();
    void SaveAndQuit();

    // ---- Console ----
    Ref<System::String> ConsoleTerritories();
    Ref<System::String> ConsoleEndTurn();

    // ---- Helpers the panels and the opponent use ----
    Ref<PlayerRecord> CurrentPlayer();
    static bool AreFriends(int32_t ownerA, int32_t ownerB);
    Ref<Territory> TerritoryById(int32_t id);
    // The scene names the map leaves to: the menu's follow-up after a side-1 victory.
    static Ref<System::String> FollowUpSceneName();
    // One "[campaign] " log line.
    static void Log(Ref<System::String> text);
    // True once the map has started loading the scene it leaves for (a battle, the menu): nothing
    // on the map may move after that.
    bool IsLoadingScene() const { return loading; }

private:
    void OpenFleetView();
    void SaveCampaign();
    void SetUpTerritory(Ref<Territory> territory, bool isNew);
    void PlaceStartingShips(Ref<Territory> territory);
    Ref<ShipData> NewStartingShip(Ref<Territory> territory, int32_t type, int32_t captainLevelEnd);
    void ResetPlanner();
    void ShowAction(Ref<System::String> suffixTerm);
    bool loading;
};
} // namespace Game
