#include "Game/BattleFlow/Campaign/MainSceneController.h"

#include <algorithm>
#include <string>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/CampaignSeams.h"
#include "Game/BattleFlow/Campaign/CampaignTexts.h"
#include "Game/BattleFlow/Campaign/VrMapPanels.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using System::String;
namespace Texts = CampaignTexts;

Ref<String> Number(int64_t value)
{
    return String::FromUTF8(std::to_string(value));
}

bool Vr()
{
    return PlatformFlags::get_Instance()->IsVrBuild();
}

void Activate(const Ref<GameObject>& object, bool active)
{
    if (object != nullptr)
        object->SetActive(active);
}

bool IsActive(const Ref<GameObject>& object)
{
    return object != nullptr && object->get_activeSelf();
}

void SetText(const Ref<QuellinEngine::UI::Text>& text, Ref<String> value)
{
    if (text != nullptr)
        text->set_text(value);
}

Ref<QuellinEngine::Sprite> Flag(int32_t faction)
{
    Ref<IconLibrary> icons = QuellinEngine::Object::FindObjectOfType<IconLibrary>();
    return icons != nullptr ? icons->TeamIcon(faction) : nullptr;
}
} // namespace

void MainSceneController::ctor()
{
    shipDetailsIndex = 0;
}

void MainSceneController::Awake()
{
    S().instance = this;
    S().continueListener = nullptr;
    S().quitListener = nullptr;
    // The scene-wide system object the screen needs: its input (the event system) and its
    // services come with it.
    if (requiredScenePrefab != nullptr &&
        QuellinEngine::Object::FindObjectOfType<QuellinEngine::EventSystems::EventSystem>() == nullptr)
        QuellinEngine::Object::Instantiate<GameObject>(requiredScenePrefab);
    movementEntries = ObjectList::New();
    equipmentIcons = ObjectList::New();
    fleetRows = ObjectList::New();
    territoryLabels = ObjectList::New();
    FleetEditing::S().battleSide = Ref<IFleetBuilderSide>(Ref<MainSceneController>(this));
}

void MainSceneController::OnEnable()
{
    fleetViewHandler = scriptrt::Bind<&MainSceneController::SetUiHidden>(Ref<MainSceneController>(this));
    CampaignMapController::add_FleetViewChanged(fleetViewHandler);
}

void MainSceneController::OnDisable()
{
    if (fleetViewHandler != nullptr)
        CampaignMapController::remove_FleetViewChanged(fleetViewHandler);
    fleetViewHandler = nullptr;
}

void MainSceneController::OnDestroy()
{
    if (FleetEditing::S().battleSide == Ref<IFleetBuilderSide>(Ref<MainSceneController>(this)))
        FleetEditing::S().battleSide = nullptr;
}

void MainSceneController::TakeVrWidgets()
{
    if (!Vr() || vrWidgetsTaken)
        return;
    vrWidgetsTaken = true;
    int32_t hudWidgets = 0, sideWidgets = 0;
    if (Ref<VrMapHud> hud = VrMapHud::get_Instance())
        hudWidgets = hud->TakeOver(this);
    if (Ref<VrGazeFadePanel> side = VrGazeFadePanel::get_Instance())
        sideWidgets = side->TakeOver(this);
    CampaignMapController::Log(String::Concat(String::Concat("VR panels: "_s, Number(hudWidgets), " HUD and "_s),
                                              Number(sideWidgets), " side widgets taken over"_s));
}

void MainSceneController::Start()
{
    TakeVrWidgets();
    if (movementPanel != nullptr)
        movementPanelHome = movementPanel->get_transform();
    if (volumeSlider != nullptr)
        volumeSlider->set_value(AppBootstrap::get_Instance()->musicVolume);
}

// ---- Windows ----

float MainSceneController::MessageSeconds(Ref<String> text)
{
    const int32_t length = text != nullptr ? text->get_Length() : 0;
    return std::max(3.0f, 0.09f * float(length));
}

void MainSceneController::ShowMessage(bool show, Ref<String> text)
{
    Activate(messageWindow, show);
    if (!show)
        return;
    SetText(messageText, text);
    StopCoroutine("HideMessageAfter"_s);
    StartCoroutine("HideMessageAfter"_s, scriptrt::Box(MessageSeconds(text)));
}

void MainSceneController::HideMessage()
{
    Activate(messageWindow, false);
}

Ref<System::Collections::IEnumerator> MainSceneController::HideMessageAfter(float seconds)
{
    co_yield QuellinEngine::WaitForSeconds::New(seconds);
    HideMessage();
}

void MainSceneController::ShowConfirmation(bool show, Ref<String> term)
{
    if (show && IsActive(optionsMenu))
        ToggleOptionsMenu();
    Activate(confirmationWindow, show);
    if (show)
        SetText(confirmationText, Texts::Localize(term));
}

void MainSceneController::ShowComputerAction(bool show, Ref<String> text)
{
    Activate(computerActionWindow, show);
    if (show)
        SetText(computerActionText, text);
}

void MainSceneController::SetFleetViewPanels(bool open)
{
    Activate(fleetModePanel, open);
    Activate(commandPanel, !open);
}

void MainSceneController::SetMapOnlyPanel(bool show)
{
    Activate(mapOnlyPanel, show);
}

void MainSceneController::SetCommandPanel(bool show)
{
    Activate(commandPanel, show);
}

void MainSceneController::EnableCommandButton()
{
    if (commandPanel != nullptr)
        if (Ref<QuellinEngine::UI::Button> button = commandPanel->GetComponent<QuellinEngine::UI::Button>())
            button->set_enabled(true);
}

void MainSceneController::EnableControls()
{
    if (Ref<MainSceneController> screen = get_Instance())
        screen->EnableCommandButton();
}

void MainSceneController::SelectUnit(Ref<GameObject> tapped)
{
    if (Ref<CampaignMapController> map = CampaignMapController::get_Instance())
        map->OnTerritoryClicked(tapped);
}

void MainSceneController::SetUiHidden(bool hidden)
{
    if (territoryLabels != nullptr)
        for (int32_t i = 0; i < territoryLabels->get_Count(); ++i)
            Activate(territoryLabels->get_Item(i), !hidden);
    uiHidden = hidden;
    Activate(topBar, !hidden);
    if (hidden)
    {
        ShowActionMenu(false, nullptr);
        ShowFleetMenu(false, nullptr);
        ShowTerritoryStats(false, nullptr);
    }
}

void MainSceneController::ShowNextTurnWindow(bool show)
{
    Activate(nextTurnWindow, show);
    if (Vr() && nextTurnWindow != nullptr)
        if (Ref<VrMapHud> hud = VrMapHud::get_Instance())
            hud->PlaceInFront(nextTurnWindow);
    if (!show)
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    SetText(nextTurnText,
            String::Concat(
                String::Concat(Texts::Localize(Texts::PlayerTerm()), " "_s, Number(state->currentPlayerIndex + 1)),
                String::Concat("\n"_s, Texts::Localize(Texts::TurnTerm()), " "_s), Number(state->turnNumber + 1)));
    if (nextTurnFlag != nullptr)
        nextTurnFlag->set_sprite(Flag(state->players->get_Item(state->currentPlayerIndex)->faction));
}

bool MainSceneController::IsMovementWindowOpen()
{
    return IsActive(movementPanel);
}

void MainSceneController::ToggleOptionsMenu()
{
    if (optionsMenu == nullptr)
        return;
    const bool open = !optionsMenu->get_activeSelf();
    optionsMenu->SetActive(open);
    if (Vr())
        if (Ref<VrMapHud> hud = VrMapHud::get_Instance())
            hud->PlaceInFront(optionsMenu);
    if (open && IsMovementWindowOpen())
    {
        if (Ref<CampaignMapController> map = CampaignMapController::get_Instance())
            map->CancelOrder();
    }
    else if (!open)
        SaveVolume();
}

void MainSceneController::SaveVolume()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (volumeSlider != nullptr)
        state->musicVolume = volumeSlider->get_value();
    SoundGroups::MusicPlayer::SetMasterVolume(state->musicVolume);
    QuellinEngine::PlayerPrefs::SetFloat(Texts::VolumeKey(), state->musicVolume);
    QuellinEngine::PlayerPrefs::Save();
}

void MainSceneController::ShowHelp(bool show)
{
    Activate(helpWindow, show);
    if (!show)
        return;
    if (IsActive(optionsMenu))
        ToggleOptionsMenu();
    if (helpBuilt || helpPageIllustration == nullptr || helpEntryPrefab == nullptr || helpListRoot == nullptr)
        return;
    helpBuilt = true;
    const int32_t count = helpPageIllustration->get_Length();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GameObject> entry = SpawnUnder(helpEntryPrefab, helpListRoot->get_transform());
        const int32_t picture = (*helpPageIllustration)[i];
        Ref<String> title = String::Concat(String::Concat(Texts::HelpTermPrefix(), i < 10 ? "0"_s : String::Empty()),
                                           Number(picture), Texts::HelpTermSuffix());
        if (Ref<QuellinEngine::Transform> t = entry->get_transform()->Find("Title"_s))
            SetText(t->GetComponent<QuellinEngine::UI::Text>(), Texts::Localize(title));
        Ref<String> body = helpPageTerms != nullptr && i < helpPageTerms->get_Length()
                               ? Texts::Localize((*helpPageTerms)[i])
                               : String::Empty();
        if (i == count - 1)
            body = String::Concat(body, "\n"_s);
        if (Ref<QuellinEngine::Transform> t = entry->get_transform()->Find("Body"_s))
            SetText(t->GetComponent<QuellinEngine::UI::Text>(), body);
        if (helpIllustrations != nullptr && picture >= 0 && picture < helpIllustrations->get_Length() &&
            (*helpIllustrations)[picture] != nullptr)
        {
            Ref<QuellinEngine::Transform> holder = entry->get_transform()->Find("Picture"_s);
            Ref<GameObject> art =
                SpawnUnder((*helpIllustrations)[picture], holder != nullptr ? holder : entry->get_transform());
            art->get_transform()->set_localPosition(QuellinEngine::Vector3{});
        }
    }
}

void MainSceneController::SelectNextUnit()
{
    Ref<BattleManager> manager = QuellinEngine::Object::FindObjectOfType<BattleManager>();
    if (manager == nullptr || manager->units == nullptr || manager->units->get_Count() == 0)
        return;
    if (nextUnitIndex >= manager->units->get_Count())
        nextUnitIndex = 0;
    manager->SelectUnit(manager->units->get_Item(nextUnitIndex));
    nextUnitIndex += 1;
    if (nextUnitIndex >= manager->units->get_Count())
        nextUnitIndex = 0;
}

// ---- Button handlers ----

void MainSceneController::OnConfirmationOk()
{
    ShowConfirmation(false, String::Empty());
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    if (map == nullptr)
        return;
    if (confirmationAction == 1)
        map->Attack();
    else if (confirmationAction == 0)
        map->SaveAndQuit();
}

void MainSceneController::OnConfirmationCancel()
{
    get_Instance()->ShowConfirmation(false, String::Empty());
}

void MainSceneController::OnComputerActionClose()
{
    get_Instance()->ShowComputerAction(false, String::Empty());
    if (Ref<ICampaignPlayer> player = CampaignPlayerHolder::get_Current())
        player->ContinueTurn(false);
}

void MainSceneController::OnMove()
{
    CampaignMapController::get_Instance()->BeginMove();
}
void MainSceneController::OnAttack()
{
    CampaignMapController::get_Instance()->Attack();
}
void MainSceneController::OnShipyard()
{
    CampaignMapController::get_Instance()->OpenShipyard();
}
void MainSceneController::OnFleetManager()
{
    CampaignMapController::get_Instance()->OpenFleetManager();
}
void MainSceneController::OnScout()
{
    CampaignMapController::get_Instance()->Scout();
}
void MainSceneController::OnRepairs()
{
    CampaignMapController::get_Instance()->RepairShips();
}
void MainSceneController::OnFleetViewDone()
{
    CampaignMapController::get_Instance()->CloseFleetView();
}
void MainSceneController::OnNextTurnClose()
{
    CampaignMapController::get_Instance()->CloseNextTurnWindow();
}
void MainSceneController::OnConfirmOrder()
{
    CampaignMapController::get_Instance()->ConfirmOrder();
}
void MainSceneController::OnCancelOrder()
{
    CampaignMapController::get_Instance()->CancelOrder();
}
void MainSceneController::OnAllShips()
{
    CampaignMapController::get_Instance()->ToggleAllShips();
}
void MainSceneController::OnContinue()
{
    CampaignMapController::get_Instance()->ContinueAfterVictory();
}
void MainSceneController::OnQuit()
{
    CampaignMapController::get_Instance()->QuitToMenu();
}

void MainSceneController::OnEndTurn()
{
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    if (!map->isGameOver)
        map->EndTurn();
}

void MainSceneController::OnShipDetailsClose()
{
    ShowShipDetails(false, 0, true);
    RestoreEntryColours();
}

void MainSceneController::OnOptions()
{
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    if (map != nullptr && map->isGameOver)
        return;
    ToggleOptionsMenu();
}

void MainSceneController::OnSaveAndQuit()
{
    confirmationAction = 0;
    ShowConfirmation(true, Texts::SaveQuitQuestion());
}

void MainSceneController::OnHelpOpen()
{
    ShowHelp(true);
}

void MainSceneController::OnHelpClose()
{
    ShowHelp(false);
}

// ---- The fleet builder's side: the current player's ships of the selected territory ----

int32_t MainSceneController::GetSideShipCount()
{
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    if (map == nullptr || map->sourceTerritory == nullptr)
        return 0;
    return map->sourceTerritory->ShipsOwnedBy(AppBootstrap::get_Instance()->currentPlayerIndex);
}

int32_t MainSceneController::GetSideAddedShipCount()
{
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    return map != nullptr && map->sourceTerritory != nullptr ? map->sourceTerritory->data->purchaseCount : 0;
}

Ref<ShipData> MainSceneController::GetSideShip(int32_t index)
{
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    if (map == nullptr || map->sourceTerritory == nullptr)
        return nullptr;
    const int32_t owner = AppBootstrap::get_Instance()->currentPlayerIndex;
    int32_t n = 0;
    for (int32_t i = 0; i < map->sourceTerritory->ships->get_Count(); ++i)
        if (Ref<ShipData> ship = map->sourceTerritory->ships->get_Item(i); ship->owner == owner && n++ == index)
            return ship;
    return nullptr;
}

// ---- Helpers ----

void MainSceneController::DestroyAll(Ref<ObjectList> objects)
{
    if (objects == nullptr)
        return;
    for (int32_t i = 0; i < objects->get_Count(); ++i)
        if (Ref<GameObject> o = objects->get_Item(i))
            QuellinEngine::Object::DestroyImmediate(o);
    objects->Clear();
}

Ref<GameObject> MainSceneController::SpawnUnder(Ref<GameObject> prefab, Ref<QuellinEngine::Transform> parent)
{
    Ref<GameObject> copy = QuellinEngine::Object::Instantiate<GameObject>(prefab);
    if (parent != nullptr)
        copy->get_transform()->SetParent(parent, false);
    copy->SetActive(true);
    return copy;
}
} // namespace Game

SCRIPT_REFLECT(
    Game::MainSceneController, "Game", SCRIPT_FIELD(requiredScenePrefab), SCRIPT_FIELD(territoryLabelPrefab),
    SCRIPT_FIELD(labelRoot), SCRIPT_FIELD(fleetRowPrefab), SCRIPT_FIELD(movementEntryPrefab), SCRIPT_FIELD(actionMenu),
    SCRIPT_FIELD(actionButton2), SCRIPT_FIELD(moveButton), SCRIPT_FIELD(shipyardButton), SCRIPT_FIELD(scoutButton),
    SCRIPT_FIELD(fleetManagerButton), SCRIPT_FIELD(scoutButtonText), SCRIPT_FIELD(actionButton5),
    SCRIPT_FIELD(fleetMenuPanel), SCRIPT_FIELD(fleetMenuButton), SCRIPT_FIELD(fleetListRoot),
    SCRIPT_FIELD(fleetModePanel), SCRIPT_FIELD(uiHidden), SCRIPT_FIELD(nextTurnWindow), SCRIPT_FIELD(nextTurnText),
    SCRIPT_FIELD(nextTurnFlag), SCRIPT_FIELD(movementPanel), SCRIPT_FIELD(sourceListRoot), SCRIPT_FIELD(targetListRoot),
    SCRIPT_FIELD(shipDetailsPanel), SCRIPT_FIELD(movementTitle), SCRIPT_FIELD(targetCover),
    SCRIPT_FIELD(sourceNameText), SCRIPT_FIELD(targetNameText), SCRIPT_FIELD(targetTransportsText),
    SCRIPT_FIELD(shipNameText), SCRIPT_FIELD(shipTypeText), SCRIPT_FIELD(movementModeIcon), SCRIPT_FIELD(equipmentRoot),
    SCRIPT_FIELD(equipmentIcons, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(shipDetailsIndex), SCRIPT_FIELD(movementPanelHome),
    SCRIPT_FIELD(turretIconPrefab), SCRIPT_FIELD(aircraftIconPrefab), SCRIPT_FIELD(commandPanel),
    SCRIPT_FIELD(mapOnlyPanel), SCRIPT_FIELD(moneyText), SCRIPT_FIELD(scoutPointsText),
    SCRIPT_FIELD(computerActionWindow), SCRIPT_FIELD(computerActionText), SCRIPT_FIELD(vrToggledObject),
    SCRIPT_FIELD(topBar), SCRIPT_FIELD(optionsMenu), SCRIPT_FIELD(volumeSlider), SCRIPT_FIELD(confirmationWindow),
    SCRIPT_FIELD(confirmationText), SCRIPT_FIELD(confirmationAction), SCRIPT_FIELD(messageWindow),
    SCRIPT_FIELD(messageText), SCRIPT_FIELD(gameOverWindow), SCRIPT_FIELD(gameOverButton), SCRIPT_FIELD(gameOverTitle),
    SCRIPT_FIELD(gameOverWinnerText), SCRIPT_FIELD(gameOverResultText), SCRIPT_FIELD(gameOverTurnText),
    SCRIPT_FIELD(gameOverScoreText), SCRIPT_FIELD(gameOverFlag), SCRIPT_FIELD(statsRoot), SCRIPT_FIELD(statRowPrefab),
    SCRIPT_FIELD(nextUnitIndex), SCRIPT_FIELD(statShipTypes), SCRIPT_FIELD(helpIllustrations), SCRIPT_FIELD(helpWindow),
    SCRIPT_FIELD(helpEntryPrefab), SCRIPT_FIELD(helpListRoot), SCRIPT_FIELD(helpBuilt),
    SCRIPT_FIELD(territoryStatsPanel), SCRIPT_FIELD(territoryNameText), SCRIPT_FIELD(territoryDescriptionText),
    SCRIPT_FIELD(territoryIncomeText), SCRIPT_FIELD(territoryShipsText), SCRIPT_FIELD(defenceKind3Text),
    SCRIPT_FIELD(defenceKind5Text), SCRIPT_FIELD(territoryTransportsText), SCRIPT_FIELD(portIcon),
    SCRIPT_FIELD(portCapacityText), SCRIPT_FIELD(territoryOwnerFlag), SCRIPT_FIELD(modeIcons),
    SCRIPT_FIELD(helpPageIllustration), SCRIPT_FIELD(helpPageTerms),
    SCRIPT_FIELD(movementEntries, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(fleetRows, SCRIPT_NONSERIALIZED),
    SCRIPT_FIELD(territoryLabels, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(fleetViewHandler),
    SCRIPT_PRIVATE_FIELD(vrWidgetsTaken), SCRIPT_METHOD(ctor), SCRIPT_IMPLEMENTS(Game::IFleetBuilderSide),
    SCRIPT_METHOD(HideMessage), SCRIPT_METHOD(HideMessageAfter), SCRIPT_METHOD(MessageSeconds),
    SCRIPT_METHOD(ShowConfirmation), SCRIPT_METHOD(ShowComputerAction), SCRIPT_METHOD(SetFleetViewPanels),
    SCRIPT_METHOD(SetMapOnlyPanel), SCRIPT_METHOD(SetCommandPanel), SCRIPT_METHOD(EnableCommandButton),
    SCRIPT_METHOD(EnableControls), SCRIPT_METHOD(SelectUnit), SCRIPT_METHOD(SetUiHidden),
    SCRIPT_METHOD(ShowNextTurnWindow), SCRIPT_METHOD(ToggleOptionsMenu), SCRIPT_METHOD(SaveVolume),
    SCRIPT_METHOD(ShowHelp), SCRIPT_METHOD(SelectNextUnit), SCRIPT_METHOD(CreateTerritoryLabel),
    SCRIPT_METHOD(UpdateTopBar), SCRIPT_METHOD(ShowTerritoryStats), SCRIPT_METHOD(ShowFleetMenu),
    SCRIPT_METHOD(AddFleetRow), SCRIPT_METHOD(ShowActionMenu), SCRIPT_METHOD(ShowMovementWindow),
    SCRIPT_METHOD(AddMovementEntry), SCRIPT_METHOD(ShowShipDetails), SCRIPT_METHOD(ShowTurretIcons),
    SCRIPT_METHOD(ShowAircraftIcons), SCRIPT_METHOD(SetEntrySelected), SCRIPT_METHOD(RestoreEntryColours),
    SCRIPT_METHOD(SetEntryMarker), SCRIPT_METHOD(ShowGameOver), SCRIPT_METHOD(IsMovementWindowOpen),
    SCRIPT_METHOD(OnConfirmationOk), SCRIPT_METHOD(OnConfirmationCancel), SCRIPT_METHOD(OnComputerActionClose),
    SCRIPT_METHOD(OnMove), SCRIPT_METHOD(OnAttack), SCRIPT_METHOD(OnShipyard), SCRIPT_METHOD(OnFleetManager),
    SCRIPT_METHOD(OnScout), SCRIPT_METHOD(OnRepairs), SCRIPT_METHOD(OnFleetViewDone), SCRIPT_METHOD(OnEndTurn),
    SCRIPT_METHOD(OnNextTurnClose), SCRIPT_METHOD(OnConfirmOrder), SCRIPT_METHOD(OnCancelOrder),
    SCRIPT_METHOD(OnAllShips), SCRIPT_METHOD(OnShipDetailsClose), SCRIPT_METHOD(OnOptions),
    SCRIPT_METHOD(OnSaveAndQuit), SCRIPT_METHOD(OnHelpOpen), SCRIPT_METHOD(OnHelpClose), SCRIPT_METHOD(OnContinue),
    SCRIPT_METHOD(OnQuit), SCRIPT_METHOD(GetSideShipCount), SCRIPT_METHOD(GetSideAddedShipCount),
    SCRIPT_METHOD(GetSideShip), SCRIPT_METHOD(IsCurrentPlayerHuman),
    SCRIPT_METHOD_SIG(ShowMessage, void(bool, scriptrt::Ref<System::String>)),
    SCRIPT_METHOD_SIG(ShowMessage, void(scriptrt::Ref<System::String>)), SCRIPT_METHOD(CloseComputerAction));
