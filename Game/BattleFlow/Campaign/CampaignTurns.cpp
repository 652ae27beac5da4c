// The campaign map's orders and turn cycle: selection and the action menu, moves, attacks,
// scouting, the fleet view, repairs, the end of a turn, the end of the campaign, leaving the map.
#include <string>

#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/CampaignSeams.h"
#include "Game/BattleFlow/Campaign/CampaignTexts.h"
#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/BattleFlow/SaveGameRecord.h"
#include "Game/BattleUnits/FleetEditing.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Cameras/CameraController.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Widgets/LoadingIndicator.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"

namespace Game
{
namespace
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using QuellinEngine::Random;
using System::String;
namespace Texts = CampaignTexts;

Ref<String> Number(int64_t value)
{
    return String::FromUTF8(std::to_string(value));
}

Ref<MainSceneController> Screen()
{
    return MainSceneController::get_Instance();
}

Ref<CameraController> Camera()
{
    return QuellinEngine::Object::FindObjectOfType<CameraController>();
}

Ref<IFleetScreens> FleetScreens()
{
    Ref<IFleetScreens> screens = FleetEditing::S().screens;
    if (screens == nullptr)
        Debug::LogWarning("No fleet screens are registered: the campaign's fleet view stays empty"_s);
    return screens;
}

// Shows a message only to a human current player.
void TellHuman(Ref<String> term)
{
    if (CampaignMapController::IsCurrentPlayerHuman() && Screen() != nullptr)
        Screen()->ShowMessage(true, Texts::Localize(term));
}

void SetHighlights(Ref<CampaignMapController> map, Ref<Territory> around, bool on)
{
    if (around == nullptr || around->data->neighbours == nullptr)
        return;
    for (int32_t n = 0; n < around->data->neighbours->get_Length(); ++n)
        if (Ref<Territory> t = map->TerritoryById((*around->data->neighbours)[n]))
            t->SetHighlighted(on);
}

bool IsNeighbour(Ref<Territory> of, Ref<Territory> t)
{
    if (of->data->neighbours == nullptr)
        return false;
    for (int32_t n = 0; n < of->data->neighbours->get_Length(); ++n)
        if ((*of->data->neighbours)[n] == t->data->id)
            return true;
    return false;
}
} // namespace

void CampaignMapController::OnTerritoryClicked(Ref<GameObject> clicked)
{
    Ref<Territory> t = clicked != nullptr ? clicked->GetComponent<Territory>() : nullptr;
    if (t == nullptr || t->data == nullptr)
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<MainSceneController> screen = Screen();
    auto select = [&]() {
        Ref<MainSceneController::IntList> actions = MainSceneController::IntList::New();
        if (state->hintShown10 < 1)
        {
            state->hintShown10 = 1;
            if (screen != nullptr)
                screen->ShowMessage(true, Texts::Localize(Texts::FirstSelectionHint()));
            QuellinEngine::PlayerPrefs::SetInt(Texts::FirstSelectionHintKey(), 1);
            QuellinEngine::PlayerPrefs::Save();
        }
        sourceTerritory = t;
        sourceObject = clicked;
        if (AreFriends(t->data->owner, state->currentPlayerIndex))
        {
            if (t->data->hasPort)
                actions->Add(3);
            if (t->ships->get_Count() > 0)
            {
                actions->Add(1);
                if (t->data->hasPort)
                    actions->Add(6);
            }
        }
        else if (!t->data->scouted && t->ships->get_Count() > 0)
            actions->Add(4);
        t->SetSelected(true);
        if (screen != nullptr)
            screen->ShowActionMenu(true, actions);
    };
    if (sourceTerritory == nullptr)
    {
        select();
        return;
    }
    if (t == sourceTerritory)
    {
        SetHighlights(this, sourceTerritory, false);
        Deselect(sourceTerritory);
        if (targetTerritory != nullptr)
            Deselect(targetTerritory);
        sourceTerritory = targetTerritory = nullptr;
        sourceObject = targetObject = nullptr;
        orderMode = 0;
        if (screen != nullptr)
            screen->ShowActionMenu(false, nullptr);
        return;
    }
    if (orderMode == 0)
    {
        Deselect(sourceTerritory);
        sourceTerritory = nullptr;
        sourceObject = nullptr;
        select();
    }
    else if (orderMode == 1)
    {
        if (!IsNeighbour(sourceTerritory, t))
            return;
        SetHighlights(this, sourceTerritory, false);
        if (!AreFriends(t->data->owner, sourceTerritory->data->owner))
            orderMode = 2;
        targetTerritory = t;
        targetObject = clicked;
        t->SetSelected(true);
        if (screen != nullptr)
        {
            screen->ShowTerritoryStats(false, nullptr);
            screen->ShowFleetMenu(false, nullptr);
            screen->ShowActionMenu(false, nullptr);
            screen->ShowMovementWindow(true);
        }
    }
    else if (screen != nullptr)
        screen->ShowActionMenu(false, nullptr);
}

void CampaignMapController::BeginMove()
{
    orderMode = 1;
    if (Screen() != nullptr)
        Screen()->ShowActionMenu(false, nullptr);
    SetHighlights(this, sourceTerritory, true);
}

void CampaignMapController::ToggleShipSelection(int32_t index)
{
    if (sourceTerritory == nullptr || index < 0 || index >= sourceTerritory->ships->get_Count())
    {
        Debug::LogWarning(String::Concat("The order's source has no ship "_s, Number(index)));
        return;
    }
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<ShipData> ship = sourceTerritory->ships->get_Item(index);
    if (ship->movedThisTurn)
    {
        TellHuman(Texts::AlreadyMovedMessage());
        return;
    }
    bool selected;
    if (selectedShips->Contains(ship))
    {
        selectedShips->Remove(ship);
        selected = false;
    }
    else
    {
        const int32_t there = targetTerritory != nullptr ? targetTerritory->ShipsOwnedBy(state->currentPlayerIndex) : 0;
        if (there + selectedShips->get_Count() >= state->maxShipsPerTerritory)
        {
            TellHuman(Texts::TerritoryFullMessage());
            return;
        }
        selectedShips->Add(ship);
        selected = true;
    }
    if (Screen() != nullptr)
        Screen()->SetEntrySelected(selected, index);
}

void CampaignMapController::ToggleAllShips()
{
    if (sourceTerritory == nullptr)
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<MainSceneController> screen = Screen();
    int32_t available = 0;
    for (int32_t i = 0; i < sourceTerritory->ships->get_Count(); ++i)
        if (!sourceTerritory->ships->get_Item(i)->movedThisTurn)
            ++available;
    if (selectedShips->get_Count() == available)
    {
        selectedShips->Clear();
        for (int32_t i = 0; i < sourceTerritory->ships->get_Count(); ++i)
            if (screen != nullptr)
                screen->SetEntrySelected(false, i);
        return;
    }
    const int32_t there = targetTerritory != nullptr ? targetTerritory->ShipsOwnedBy(state->currentPlayerIndex) : 0;
    selectedShips->Clear();
    for (int32_t i = 0; i < sourceTerritory->ships->get_Count(); ++i)
    {
        Ref<ShipData> ship = sourceTerritory->ships->get_Item(i);
        if (ship->movedThisTurn)
            continue;
        if (there + selectedShips->get_Count() >= state->maxShipsPerTerritory)
        {
            TellHuman(Texts::TerritoryFullMessage());
            return;
        }
        if (screen != nullptr)
            screen->SetEntrySelected(true, i);
        selectedShips->Add(ship);
    }
}

void CampaignMapController::ConfirmOrder()
{
    if (selectedShips->get_Count() == 0)
    {
        TellHuman(Texts::SelectShipsMessage());
        return;
    }
    Log(String::Concat("order "_s, Number(orderMode),
                       String::Concat(" with "_s, Number(selectedShips->get_Count()), " ships"_s)));
    if (orderMode == 2)
    {
        if (IsCurrentPlayerHuman() && !HasEnoughTransports(targetTerritory->data->transportsNeeded))
        {
            if (targetTerritory->ships->get_Count() == 0)
            {
                TellHuman(Texts::NotEnoughTransportsMessage());
                return;
            }
            if (Ref<MainSceneController> screen = Screen())
            {
                screen->confirmationAction = 1;
                screen->ShowConfirmation(true, Texts::AttackQuestion());
            }
            return;
        }
        Attack();
    }
    else if (orderMode == 1)
        ExecuteMove();
    if (Screen() != nullptr)
        Screen()->ShowMovementWindow(false);
    orderMode = 0;
}

void CampaignMapController::ExecuteMove()
{
    if (selectedShips->get_Count() > 0)
    {
        MoveSelectedShips();
        ClearSelection();
    }
    else
        TellHuman(Texts::NoShipsMessage());
}

bool CampaignMapController::HasEnoughTransports(int32_t required)
{
    int32_t count = 0;
    for (int32_t i = 0; i < selectedShips->get_Count(); ++i)
        if (selectedShips->get_Item(i)->typeId == 7)
            ++count;
    return count >= required;
}

void CampaignMapController::MoveSelectedShips()
{
    Log(String::Concat(
        String::Concat(Number(selectedShips->get_Count()), " ships from "_s, Number(sourceTerritory->data->id)),
        " to "_s, Number(targetTerritory->data->id)));
    for (int32_t i = 0; i < selectedShips->get_Count(); ++i)
    {
        Ref<ShipData> ship = selectedShips->get_Item(i);
        ship->location = targetTerritory->data->id;
        ship->movedThisTurn = true;
        targetTerritory->ships->Add(ship);
        sourceTerritory->ships->Remove(ship);
    }
    selectedShips->Clear();
    RefreshLabel(targetTerritory);
    RefreshLabel(sourceTerritory);
}

void CampaignMapController::CancelOrder()
{
    selectedShips->Clear();
    orderMode = 0;
    ClearSelection();
    if (Screen() != nullptr)
        Screen()->ShowMovementWindow(false);
}

void CampaignMapController::ClearSelection()
{
    if (Screen() != nullptr)
        Screen()->ShowActionMenu(false, nullptr);
    if (targetTerritory != nullptr)
        Deselect(targetTerritory);
    if (sourceTerritory != nullptr)
        Deselect(sourceTerritory);
    targetTerritory = sourceTerritory = nullptr;
    targetObject = sourceObject = nullptr;
}

void CampaignMapController::ShowAction(Ref<String> suffixTerm)
{
    if (Ref<CameraController> camera = Camera(); camera != nullptr && targetObject != nullptr)
        camera->MoveTo(targetObject->get_transform()->get_position());
    Ref<String> text =
        String::Concat(Texts::Localize(String::Concat(Texts::FactionPrefix(),
                                                      Texts::FactionName(CurrentPlayer()->faction), suffixTerm)),
                       " "_s, Texts::Localize(targetTerritory->data->TermName()));
    if (Screen() != nullptr)
        Screen()->ShowComputerAction(true, text);
}

void CampaignMapController::Attack()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (selectedShips->get_Count() == 0)
    {
        TellHuman(Texts::SelectShipsMessage());
        return;
    }
    SaveCampaign();
    Ref<PlayerRecord> current = CurrentPlayer();
    const bool computer = current->kind == PlayerRecord::kComputer;
    if (targetTerritory->ships->get_Count() == 0)
    {
        Log(String::Concat(String::Concat("player "_s, Number(state->currentPlayerIndex), " captures territory "_s),
                           Number(targetTerritory->data->id)));
        if (!computer)
        {
            if (Screen() != nullptr)
                Screen()->ShowMessage(true, String::Concat(Texts::Localize(Texts::CapturedTerm()), " "_s,
                                                           Texts::Localize(targetTerritory->data->TermName())));
        }
        else
        {
            ShowAction(Texts::CaptureSuffix());
            if (Ref<ICampaignPlayer> player = CampaignPlayerHolder::get_Current())
                player->ContinueTurn(true);
        }
        targetTerritory->data->owner = state->currentPlayerIndex;
        for (int32_t i = 0; i < targetTerritory->defences->get_Count(); ++i)
            targetTerritory->defences->get_Item(i)->owner = state->currentPlayerIndex;
        ApplyOwnerTint(targetTerritory);
        MoveSelectedShips();
        ClearSelection();
        CheckCampaignEnd();
        return;
    }
    // A battle.
    if (targetObject != nullptr)
        state->savedCameraPosition = targetObject->get_transform()->get_position();
    Ref<MatchInfo> setup = MatchInfo::New();
    setup->mode = 1;
    setup->flagA = true;
    Ref<ShipList> units = ShipList::New();
    for (int32_t i = 0; i < targetTerritory->ships->get_Count(); ++i)
    {
        Ref<ShipData> ship = targetTerritory->ships->get_Item(i);
        state->allShips->Remove(ship);
        units->Add(ship);
    }
    targetTerritory->ships->Clear();
    for (int32_t i = 0; i < targetTerritory->defences->get_Count(); ++i)
        units->Add(targetTerritory->defences->get_Item(i));
    for (int32_t i = 0; i < selectedShips->get_Count(); ++i)
    {
        Ref<ShipData> ship = selectedShips->get_Item(i);
        ship->movedThisTurn = true;
        state->allShips->Remove(ship);
        sourceTerritory->ships->Remove(ship);
        units->Add(ship);
    }
    auto factions = System::Collections::Generic::List<int32_t>::New();
    for (int32_t i = 0; i < units->get_Count(); ++i)
    {
        Ref<ShipData> unit = units->get_Item(i);
        Ref<PlayerRecord> owner = state->players->get_Item(unit->owner);
        if (!owner->inBattle)
        {
            owner->inBattle = true;
            if (!factions->Contains(owner->faction))
                factions->Add(owner->faction);
        }
        if (owner->battleShips == nullptr)
            owner->battleShips = ShipList::New();
        owner->battleShips->Add(unit);
    }
    setup->factions = factions->ToArray();
    Ref<TerritoryData> target = targetTerritory->data;
    setup->flagB = String::IsNullOrEmpty(target->displayName);
    if (!setup->flagB)
        setup->levelSceneName = target->sceneName;
    setup->kind = String::IsNullOrEmpty(target->secondText);
    if (!setup->kind)
        setup->secondText = target->secondText;
    setup->sides = scriptrt::Array<int32_t>::New(2);
    (*setup->sides)[1] = 1;
    setup->sideTexts = scriptrt::Array<Ref<String>>::New(2);
    // Both fleets are the ones the attack gathered in the players' battle lists, never the
    // battle scene's own scenario groups.
    setup->sidesEnabled = scriptrt::Array<bool>::New(2);
    setup->objectives = System::Collections::Generic::List<Ref<MatchObjective>>::New();
    state->matchInfo = setup;
    state->set_SelectedLevel(target);
    state->attackSource = sourceTerritory->data;
    current->attacker = true;
    Log(String::Concat(String::Concat("player "_s, Number(state->currentPlayerIndex), " attacks territory "_s),
                       String::Concat(Number(target->id), ": "_s, Number(units->get_Count()), " units"_s)));
    SaveCampaign();
    if (computer)
    {
        ShowAction(Texts::AttackSuffix());
        if (Ref<ICampaignPlayer> player = CampaignPlayerHolder::get_Current())
        {
            player->set_battlePending(true);
            player->ContinueTurn(true);
        }
    }
    else
        LoadScene(target->sceneName);
}

void CampaignMapController::Scout()
{
    Ref<PlayerRecord> current = CurrentPlayer();
    Ref<MainSceneController> screen = Screen();
    if (current->scoutPoints <= 0)
    {
        TellHuman(Texts::NoScoutPointsMessage());
        return;
    }
    if (sourceTerritory == nullptr)
        return;
    current->scoutPoints -= 1;
    sourceTerritory->data->scouted = true;
    Log(String::Concat("scouted territory "_s, Number(sourceTerritory->data->id)));
    if (screen != nullptr)
    {
        screen->UpdateTopBar();
        screen->ShowTerritoryStats(true, sourceTerritory);
        screen->ShowFleetMenu(false, sourceTerritory);
        screen->ShowFleetMenu(true, sourceTerritory);
        screen->ShowActionMenu(false, nullptr);
    }
}

void CampaignMapController::OpenFleetView()
{
    const bool vr = PlatformFlags::get_Instance()->IsVrBuild();
    for (Ref<GameObject> o : {mapObject, mapOverlayDetail, mapExtraObject})
        if (o != nullptr)
            o->SetActive(false);
    if (!vr && mapOverlay != nullptr)
        mapOverlay->SetActive(false);
    Ref<GameObject> prefab = vr ? vrFleetViewPrefab : fleetViewPrefab;
    if (!vr)
    {
        if (Ref<QuellinEngine::Camera> main = QuellinEngine::Camera::get_main())
            savedCameraZoom = main->get_transform()->get_localPosition().z;
        if (Ref<CameraController> camera = Camera(); camera != nullptr && camera->rigRoot != nullptr)
            AppBootstrap::get_Instance()->savedCameraPosition = camera->rigRoot->get_position();
    }
    if (GameObject::Find(Texts::FleetViewName()) == nullptr && prefab != nullptr)
        QuellinEngine::Object::Instantiate<GameObject>(prefab)->set_name(Texts::FleetViewName());
    else if (vr)
        if (Ref<IFleetScreens> screens = FleetEditing::S().screens)
            screens->SetFleetViewActive(true);
    if (Ref<MainSceneController> screen = Screen())
    {
        screen->ShowActionMenu(false, nullptr);
        screen->SetFleetViewPanels(true);
        screen->SetMapOnlyPanel(false);
    }
    RaiseFleetViewChanged(true);
}

void CampaignMapController::OpenShipyard()
{
    OpenFleetView();
    Ref<PlayerRecord> current = CurrentPlayer();
    if (Ref<IFleetScreens> screens = FleetScreens())
        screens->ShowShip(current->money, current->faction, 1);
    Log("shipyard opened"_s);
}

void CampaignMapController::OpenFleetManager()
{
    OpenFleetView();
    Ref<PlayerRecord> current = CurrentPlayer();
    if (Ref<IFleetScreens> screens = FleetScreens())
    {
        screens->ShowShip(current->money, current->faction, 2);
        if (sourceTerritory != nullptr)
            screens->LoadShips(sourceTerritory->ships);
    }
    if (Screen() != nullptr)
        Screen()->ShowMessage(true, Texts::Localize(Texts::FleetManagerMessage()));
    Log("fleet manager opened"_s);
}

void CampaignMapController::CloseFleetView()
{
    Ref<IFleetScreens> screens = FleetScreens();
    if (screens != nullptr && screens->GetState() == 2)
    {
        screens->Refresh();
        return;
    }
    if (screens != nullptr && screens->IsPurchaseMode() && sourceTerritory != nullptr)
    {
        Ref<AppBootstrap> state = AppBootstrap::get_Instance();
        CurrentPlayer()->money = screens->GetPoints();
        Ref<ShipList> bought = screens->GetPurchasedShips();
        if (bought != nullptr)
            for (int32_t i = 0; i < bought->get_Count(); ++i)
            {
                Ref<ShipData> ship = bought->get_Item(i);
                if (ship == nullptr)
                    continue;
                Log(String::Concat("bought a ship of type "_s, Number(ship->typeId), " at territory "_s,
                                   Number(sourceTerritory->data->id)));
                ship->location = sourceTerritory->data->id;
                ship->movedThisTurn = true;
                ship->owner = state->currentPlayerIndex;
                ship->extra = ShipFactory::NewCampaignCaptain(currentFaction, Random::Range(1, 10));
                ship->hasExtraData = true;
                state->allShips->Add(ship);
                sourceTerritory->ships->Add(ship);
                sourceTerritory->data->purchaseCount += 1;
            }
        RefreshLabel(sourceTerritory);
    }
    RestoreMapView();
    if (PlatformFlags::get_Instance()->IsVrBuild() && screens != nullptr)
        screens->SetFleetViewActive(false);
}

void CampaignMapController::RestoreMapView()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (Ref<CameraController> camera = Camera())
    {
        camera->SetView(state->savedCameraPosition, savedCameraZoom);
        GetCameraValue();
        camera->SetMode(0);
    }
    if (Ref<MainSceneController> screen = Screen())
    {
        screen->SetFleetViewPanels(false);
        screen->SetMapOnlyPanel(true);
        screen->UpdateTopBar();
    }
    if (Ref<IFleetScreens> screens = FleetEditing::S().screens)
        screens->CloseEditor();
    ClearSelection();
    for (Ref<GameObject> o : {mapObject, mapOverlayDetail, mapExtraObject})
        if (o != nullptr)
            o->SetActive(true);
    if (!PlatformFlags::get_Instance()->IsVrBuild() && mapOverlay != nullptr)
        mapOverlay->SetActive(true);
    RaiseFleetViewChanged(false);
}

void CampaignMapController::RepairShips()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<String> message = String::Empty();
    for (int32_t i = 0; i < mapTerritories->get_Count(); ++i)
    {
        Ref<Territory> t = mapTerritories->get_Item(i);
        if (!t->data->hasPort || t->data->owner != state->currentPlayerIndex)
            continue;
        int32_t count = 0;
        for (int32_t s = 0; s < t->ships->get_Count(); ++s)
        {
            Ref<ShipData> ship = t->ships->get_Item(s);
            if (ship->health < ship->maxHealth)
            {
                ship->health = ship->maxHealth;
                ++count;
            }
        }
        if (count > 0)
        {
            Ref<String> line =
                String::Concat(String::Concat(Number(count), " "_s, Texts::Localize(Texts::RepairedText())), " "_s,
                               t->data->displayName == nullptr ? String::Empty() : t->data->displayName, "\n"_s);
            message = String::Concat(message, line);
        }
    }
    if (message->get_Length() > 0)
    {
        Ref<String> text = message;
        if (IsCurrentPlayerHuman() && Screen() != nullptr)
            Screen()->ShowMessage(true, text);
    }
}

void CampaignMapController::EndTurn()
{
    if (isGameOver)
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    isTurnTransition = true;
    state->stepCounter = 0;
    if (sourceTerritory != nullptr)
        Deselect(sourceTerritory);
    if (targetTerritory != nullptr)
        Deselect(targetTerritory);
    ClearSelection();
    RepairShips();
    state->currentPlayerIndex += 1;
    if (state->currentPlayerIndex >= state->players->get_Count())
    {
        state->turnNumber += 1;
        state->currentPlayerIndex = 0;
    }
    currentFaction = CurrentPlayer()->faction;
    currentSide = CurrentPlayer()->side;
    for (int32_t i = 0; i < mapTerritories->get_Count(); ++i)
        mapTerritories->get_Item(i)->BroadcastMessage("OnCampaignTurn"_s, nullptr,
                                                      QuellinEngine::SendMessageOptions::DontRequireReceiver);
    StartOfTurn();
    Log(String::Concat(
        String::Concat("turn "_s, Number(state->turnNumber), ", player "_s, Number(state->currentPlayerIndex)),
        String::Concat(": income "_s, Number(turnIncome), ", scout points "_s, Number(scoutPointsMax))));
    if (Ref<MainSceneController> screen = Screen())
    {
        screen->ShowNextTurnWindow(true);
        screen->SetCommandPanel(IsCurrentPlayerHuman());
    }
    CancelInvoke("CloseNextTurnWindow"_s);
    Invoke("CloseNextTurnWindow"_s, 3.0f);
    if (quitAfterTurn)
    {
        SaveAndQuit();
        quitAfterTurn = false;
    }
    else
        SaveCampaign();
}

void CampaignMapController::StartOfTurn()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<PlayerRecord> current = CurrentPlayer();
    turnIncome = 0;
    if (state->turnNumber != 0)
    {
        turnIncome = state->baseIncome;
        for (int32_t i = 0; i < mapTerritories->get_Count(); ++i)
            if (Ref<Territory> t = mapTerritories->get_Item(i); t->data->owner == state->currentPlayerIndex)
                turnIncome += t->data->income;
        if (current->kind == PlayerRecord::kComputer)
            turnIncome = int32_t(float(turnIncome) * (*state->computerMoneyFactorsA)[state->difficulty]);
    }
    scoutPointsMax = Random::Range(0, state->maxScoutPoints);
    if (state->difficulty == 0)
        scoutPointsMax = std::max(1, scoutPointsMax);
    current->scoutPoints = scoutPointsMax;
    current->money += turnIncome;
    if (Screen() != nullptr)
        Screen()->UpdateTopBar();
}

void CampaignMapController::CloseNextTurnWindow()
{
    CancelInvoke("CloseNextTurnWindow"_s);
    AppBootstrap::get_Instance()->sceneCounter = 0;
    isTurnTransition = false;
    if (Screen() != nullptr)
        Screen()->ShowNextTurnWindow(false);
}

void CampaignMapController::CheckCampaignEnd()
{
    if (mapTerritories == nullptr || mapTerritories->get_Count() == 0)
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const int32_t winner = mapTerritories->get_Item(0)->data->owner;
    isGameOver = true;
    for (int32_t i = 1; i < mapTerritories->get_Count(); ++i)
        if (mapTerritories->get_Item(i)->data->owner != winner)
        {
            isGameOver = false;
            return;
        }
    Ref<PlayerRecord> winnerRecord = state->players->get_Item(winner);
    const bool humanWon = winnerRecord->kind == PlayerRecord::kHuman;
    if (Ref<MainSceneController> screen = Screen())
    {
        screen->SetCommandPanel(false);
        screen->ShowGameOver(winner, humanWon);
    }
    Log(String::Concat(String::Concat("campaign over: "_s, humanWon ? "True"_s : "False"_s, "_"_s),
                       String::Concat(winnerRecord->kind == PlayerRecord::kHuman ? "Human"_s : "Computer"_s, "_"_s,
                                      Number(state->turnNumber))));
    ResetPlanner();
    if (Ref<SaveGameRecord> save = SaveGameHelper::CurrentSave())
    {
        save->isEmpty = true;
        if (Ref<ISaveSlotService> slots = ServiceContainer::Resolve<ISaveSlotService>())
            slots->DeleteSlot(save->slotIndex);
    }
}

void CampaignMapController::LoadScene(Ref<String> sceneName)
{
    if (Ref<LoadingIndicator> indicator = QuellinEngine::Object::FindObjectOfType<LoadingIndicator>())
        indicator->Show(true, false);
    Log(String::Concat("loading scene "_s, sceneName));
    loading = true;
    StartCoroutine(LoadSceneRoutine(sceneName));
}

void CampaignMapController::ContinueAfterVictory()
{
    if (AppBootstrap::get_Instance()->campaignSide == 1)
        LoadScene(FollowUpSceneName());
    else
        QuitToMenu();
}

void CampaignMapController::QuitToMenu()
{
    ResetPlanner();
    if (SoundGroups::MusicPlayer::PlayerCount() > 0)
        SoundGroups::MusicPlayer::SwitchPlaylist(Texts::MenuPlaylist());
    LoadScene(AppBootstrap::GetPlatformText());
}

void CampaignMapController::SaveAndQuit()
{
    Log("save and quit"_s);
    SaveCampaign();
    QuitToMenu();
}
} // namespace Game
