#pragma once
// MainSceneController: the interface behaviour of the campaign map scene. It owns every window,
// panel, text and list of the map's screen and offers small show/hide operations to the campaign
// map controller; its button handlers forward the player's taps to that controller. It is also
// the battle side the fleet builder reads while it is up (IFleetBuilderSide).
//
//     MainSceneController::get_Instance()->ShowMessage(true, text);   // hides itself after
//                                                                     // max(3, 0.09 x length) s
//     MainSceneController::get_Instance()->ShowActionMenu(true, actions);
//
// The panels show the campaign's contents (labels, top bar, territory statistics, fleet menu,
// action menu, fleet movement window with ship details, game-over window) and never change
// campaign data. In VR builds Start takes the widget references from VrMapHud and VrGazeFadePanel.
#include <cstdint>

#include "Game/BattleFlow/Campaign/CampaignEntries.h"
#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/Territory.h"
#include "Game/BattleUnits/FleetEditing.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Collections.h"

namespace Game
{
class MainSceneController : public QuellinEngine::CodeBehaviour, public IFleetBuilderSide
{
    SCRIPT_CLASS(MainSceneController, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    using Text = QuellinEngine::UI::Text;
    using Image = QuellinEngine::UI::Image;
    using ObjectList = System::Collections::Generic::List<Ref<GameObject>>;
    using IntList = System::Collections::Generic::List<int32_t>;

    struct Statics
    {
        Ref<MainSceneController> instance;
        Ref<QuellinEngine::Events::EventAction> continueListener;
        Ref<QuellinEngine::Events::EventAction> quitListener;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static Ref<MainSceneController> get_Instance() { return S().instance; }
    // The map controller's answer: the current player is a human on this device.
    static bool IsCurrentPlayerHuman() { return CampaignMapController::IsCurrentPlayerHuman(); }

    // ---- "Mode Selector" ----
    Ref<GameObject> requiredScenePrefab;
    // ---- "Object List" ----
    Ref<GameObject> territoryLabelPrefab;
    Ref<Transform> labelRoot;
    Ref<GameObject> fleetRowPrefab;
    Ref<GameObject> movementEntryPrefab;
    Ref<GameObject> actionMenu;
    Ref<GameObject> actionButton2, moveButton, shipyardButton, scoutButton, fleetManagerButton;
    Ref<Text> scoutButtonText;
    Ref<GameObject> actionButton5;
    // ---- "Fleet Menu" ----
    Ref<GameObject> fleetMenuPanel;
    Ref<QuellinEngine::UI::Button> fleetMenuButton;
    Ref<Transform> fleetListRoot;
    Ref<GameObject> fleetModePanel;
    bool uiHidden;
    // ---- "Next Turn Window" ----
    Ref<GameObject> nextTurnWindow;
    Ref<Text> nextTurnText;
    Ref<Image> nextTurnFlag;
    // ---- "Fleet Movement" ----
    Ref<GameObject> movementPanel;
    Ref<GameObject> sourceListRoot, targetListRoot;
    Ref<GameObject> shipDetailsPanel;
    Ref<Text> movementTitle;
    Ref<QuellinEngine::Behaviour> targetCover;
    Ref<Text> sourceNameText, targetNameText, targetTransportsText;
    Ref<Text> shipNameText, shipTypeText;
    Ref<Image> movementModeIcon;
    Ref<Transform> equipmentRoot;
    Ref<ObjectList> equipmentIcons;
    int32_t shipDetailsIndex;
    Ref<Transform> movementPanelHome;
    Ref<GameObject> turretIconPrefab, aircraftIconPrefab;
    // ---- "Misc" ----
    Ref<GameObject> commandPanel;
    Ref<GameObject> mapOnlyPanel;
    Ref<Text> moneyText, scoutPointsText;
    Ref<GameObject> computerActionWindow;
    Ref<Text> computerActionText;
    Ref<GameObject> vrToggledObject;
    Ref<GameObject> topBar;
    // ---- "Options Menu" ----
    Ref<GameObject> optionsMenu;
    Ref<QuellinEngine::UI::Slider> volumeSlider;
    // ---- "Confirmation Window" ----
    Ref<GameObject> confirmationWindow;
    Ref<Text> confirmationText;
    int32_t confirmationAction; // 1 attack, 0 save and quit
    // ---- "Message Window" ----
    Ref<GameObject> messageWindow;
    Ref<Text> messageText;
    // ---- "Game Over Window" ----
    Ref<GameObject> gameOverWindow;
    Ref<QuellinEngine::UI::Button> gameOverButton;
    Ref<Text> gameOverTitle, gameOverWinnerText, gameOverResultText, gameOverTurnText, gameOverScoreText;
    Ref<Image> gameOverFlag;
    Ref<Transform> statsRoot;
    Ref<GameObject> statRowPrefab;
    int32_t nextUnitIndex;
    Ref<scriptrt::Array<int32_t>> statShipTypes;
    Ref<scriptrt::Array<Ref<GameObject>>> helpIllustrations;
    // ---- "Help Window" ----
    Ref<GameObject> helpWindow;
    Ref<GameObject> helpEntryPrefab;
    Ref<GameObject> helpListRoot;
    bool helpBuilt;
    // ---- "Territory Stats" ----
    Ref<GameObject> territoryStatsPanel;
    Ref<Text> territoryNameText, territoryDescriptionText;
    Ref<Text> territoryIncomeText, territoryShipsText;
    Ref<Text> defenceKind3Text, defenceKind5Text;
    Ref<Text> territoryTransportsText;
    Ref<GameObject> portIcon;
    Ref<Text> portCapacityText;
    Ref<Image> territoryOwnerFlag;
    // ---- "Sprites" ----
    Ref<scriptrt::Array<Ref<QuellinEngine::Sprite>>> modeIcons;
    Ref<scriptrt::Array<int32_t>> helpPageIllustration;
    Ref<scriptrt::Array<Ref<System::String>>> helpPageTerms;
    Ref<ObjectList> movementEntries;
    Ref<ObjectList> fleetRows;
    Ref<ObjectList> territoryLabels;

    void ctor();
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void OnDestroy();
    // In the VR form: the widget references of the two VR panels in place of the screen's own,
    // once. Start does it; the map's start asks first, as Start order is not fixed and the map
    // shows its first messages at its own start.
    void TakeVrWidgets();

    // ---- Windows ----
    void ShowMessage(bool show, Ref<System::String> text);
    void HideMessage();
    Ref<System::Collections::IEnumerator> HideMessageAfter(float seconds);
    // The seconds a message of `text` stays: max(3, 0.09 x its length).
    static float MessageSeconds(Ref<System::String> text);
    void ShowConfirmation(bool show, Ref<System::String> term);
    void ShowComputerAction(bool show, Ref<System::String> text);
    void SetFleetViewPanels(bool open);
    void SetMapOnlyPanel(bool show);
    void SetCommandPanel(bool show);
    void EnableCommandButton();
    // The map input's switch: the command panel's button enabled again (EnableCommandButton).
    static void EnableControls();
    // A tap on a territory of the map: first selection (with the first-selection hint),
    // deselection, switching, or the target of the selected territory's order.
    void SelectUnit(Ref<GameObject> tapped);
    void SetUiHidden(bool hidden);
    void ShowNextTurnWindow(bool show);
    void ToggleOptionsMenu();
    void SaveVolume();
    void ShowHelp(bool show);
    void SelectNextUnit();

    // ---- Panels ----
    Ref<GameObject> CreateTerritoryLabel(Ref<Territory> territory);
    void UpdateTopBar();
    void ShowTerritoryStats(bool show, Ref<Territory> territory);
    void ShowFleetMenu(bool show, Ref<Territory> territory);
    void AddFleetRow(Ref<ShipData> unit);
    void ShowActionMenu(bool show, Ref<IntList> actions);
    void ShowMovementWindow(bool show);
    void AddMovementEntry(Ref<ShipData> unit, Ref<GameObject> parent, bool selectable, bool fromSource);
    void ShowShipDetails(bool show, int32_t index, bool fromSource);
    // `x` for the panel's local position, moved as little as keeps the panel whole inside its
    // parent's rect (centred when it is wider); `x` itself outside a rect-transform parent.
    static float KeepWithinParent(Ref<Transform> panel, float x);
    void ShowTurretIcons(Ref<scriptrt::Array<int32_t>> types, Ref<scriptrt::Array<int32_t>> levels,
                         Ref<scriptrt::Array<QuellinEngine::Vector2>> pairs);
    void ShowAircraftIcons(Ref<scriptrt::Array<int32_t>> ids, Ref<scriptrt::Array<QuellinEngine::Vector2>> pairs);
    void SetEntrySelected(bool selected, int32_t index);
    void RestoreEntryColours();
    static void SetEntryMarker(bool enabled, Ref<ShipData> unit, Ref<GameObject> entry);
    void ShowGameOver(int32_t winner, bool humanWon);
    bool IsMovementWindowOpen();

    // ---- Button handlers ----
    void OnConfirmationOk();
    static void OnConfirmationCancel();
    static void OnComputerActionClose();
    // The computer-action window's button: a persistent call needs an instance method.
    void CloseComputerAction() { OnComputerActionClose(); }
    static void OnMove();
    static void OnAttack();
    static void OnShipyard();
    static void OnFleetManager();
    static void OnScout();
    static void OnRepairs();
    static void OnFleetViewDone();
    static void OnEndTurn();
    static void OnNextTurnClose();
    static void OnConfirmOrder();
    static void OnCancelOrder();
    static void OnAllShips();
    void OnShipDetailsClose();
    void OnOptions();
    void OnSaveAndQuit();
    void OnHelpOpen();
    void OnHelpClose();
    static void OnContinue();
    static void OnQuit();

    // ---- IFleetBuilderSide: the current player's ships in the selected territory ----
    int32_t GetSideShipCount() override;
    int32_t GetSideAddedShipCount() override;
    Ref<ShipData> GetSideShip(int32_t index) override;
    void ShowMessage(Ref<System::String> text) override { ShowMessage(true, text); }

private:
    void DestroyAll(Ref<ObjectList> objects);
    Ref<GameObject> SpawnUnder(Ref<GameObject> prefab, Ref<Transform> parent);
    Ref<FleetViewChangedHandler> fleetViewHandler;
    bool vrWidgetsTaken;
};
} // namespace Game
