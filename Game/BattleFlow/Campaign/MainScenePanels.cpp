// The panels of the campaign map's screen: territory labels, the top bar, the territory
// statistics, the fleet menu, the action menu, the fleet movement window with its ship details,
// and the game-over window.
#include <algorithm>
#include <string>

#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/CampaignTexts.h"
#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/BattleFlow/Campaign/VrMapPanels.h"
#include "Game/BattleUnits/Hud/TurretSlotIcon.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/RectTransform.h"
#include "scriptrt/Exception.h"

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

void Activate(const Ref<GameObject>& object, bool active)
{
    if (object != nullptr)
        object->SetActive(active);
}

void SetText(const Ref<QuellinEngine::UI::Text>& text, Ref<String> value)
{
    if (text != nullptr)
        text->set_text(value);
}

Ref<IconLibrary> Icons()
{
    return QuellinEngine::Object::FindObjectOfType<IconLibrary>();
}

Ref<QuellinEngine::Sprite> Flag(int32_t faction)
{
    Ref<IconLibrary> icons = Icons();
    return icons != nullptr ? icons->TeamIcon(faction) : nullptr;
}

Ref<PlayerRecord> Current()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    return state->players->get_Item(state->currentPlayerIndex);
}
} // namespace

Ref<GameObject> MainSceneController::CreateTerritoryLabel(Ref<Territory> territory)
{
    if (territoryLabels == nullptr)
        territoryLabels = ObjectList::New();
    Ref<GameObject> label;
    auto build = [&]() {
        label = QuellinEngine::Object::Instantiate<GameObject>(territoryLabelPrefab);
        if (labelRoot != nullptr)
            label->get_transform()->SetParent(labelRoot, false);
        if (PlatformFlags::get_Instance()->IsVrBuild())
        {
            if (Ref<FollowMarker> follow = label->GetComponent<FollowMarker>())
            {
                follow->set_Target(territory->markerAnchor != nullptr ? territory->markerAnchor
                                                                      : territory->get_transform());
                Ref<VrMapHud> hud = VrMapHud::get_Instance();
                follow->SetVerticalOffset(hud != nullptr ? hud->nearDistance : 0.0f);
            }
        }
        else if (Ref<ScreenMarker> marker = label->GetComponent<ScreenMarker>())
            marker->set_Target(territory->get_transform());
        if (Ref<UnitInfoPanel> panel = label->GetComponent<UnitInfoPanel>())
            panel->Bind(territory);
        territoryLabels->Add(label);
    };
    try
    {
        build();
    }
    catch (scriptrt::Catch<System::Exception> failure)
    {
        ShowMessage(true, Texts::Localize(Texts::LabelError()));
        Debug::LogError(String::Concat("A territory label could not be made: "_s, failure->get_Message()));
    }
    return label;
}

void MainSceneController::UpdateTopBar()
{
    Ref<PlayerRecord> current = Current();
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    SetText(moneyText, Number(current->money));
    SetText(scoutPointsText,
            String::Concat(Number(current->scoutPoints), "/"_s, Number(map != nullptr ? map->scoutPointsMax : 0)));
}

void MainSceneController::ShowTerritoryStats(bool show, Ref<Territory> territory)
{
    Activate(territoryStatsPanel, show);
    if (!show || territory == nullptr)
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<TerritoryData> data = territory->data;
    SetText(territoryNameText, Texts::Localize(data->TermName()));
    SetText(territoryDescriptionText, Texts::Localize(String::Concat(TerritoryData::SideTermName(data->side),
                                                                     Texts::DescriptionSeparator(), Number(data->id))));
    SetText(territoryIncomeText, Number(data->income));
    SetText(territoryShipsText, Number(territory->ships->get_Count()));
    SetText(territoryTransportsText, Number(data->transportsNeeded));
    int32_t kind3 = 0, kind5 = 0;
    for (int32_t i = 0; i < territory->defences->get_Count(); ++i)
    {
        const int32_t kind = territory->defences->get_Item(i)->kind;
        if (kind == 5)
            ++kind5;
        else if (kind == 3)
            ++kind3;
    }
    SetText(defenceKind3Text, Number(kind3));
    SetText(defenceKind5Text, Number(kind5));
    Activate(portIcon, data->hasPort);
    if (portCapacityText != nullptr)
    {
        portCapacityText->set_enabled(data->hasPort);
        portCapacityText->set_text(String::Concat(Texts::Localize(Texts::PortPrefix()), " "_s,
                                                  Number(state->portCapacity - data->purchaseCount)));
    }
    if (territoryOwnerFlag != nullptr)
        territoryOwnerFlag->set_sprite(Flag(state->players->get_Item(data->owner)->faction));
}

void MainSceneController::ShowFleetMenu(bool show, Ref<Territory> territory)
{
    Activate(fleetMenuPanel, show);
    if (!show || territory == nullptr)
    {
        DestroyAll(fleetRows);
        Activate(fleetMenuPanel, false);
        return;
    }
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (!CampaignMapController::AreFriends(territory->data->owner, state->currentPlayerIndex) &&
        !territory->data->scouted)
    {
        // The rows of a territory shown before would otherwise stand for this one's contents.
        DestroyAll(fleetRows);
        if (fleetMenuButton != nullptr)
            fleetMenuButton->set_enabled(territory->ships->get_Count() > 0);
        return;
    }
    if (fleetMenuButton != nullptr)
        fleetMenuButton->set_enabled(false);
    DestroyAll(fleetRows);
    for (int32_t i = 0; i < territory->ships->get_Count(); ++i)
        AddFleetRow(territory->ships->get_Item(i));
    for (int32_t i = 0; i < territory->defences->get_Count(); ++i)
        AddFleetRow(territory->defences->get_Item(i));
}

void MainSceneController::AddFleetRow(Ref<ShipData> unit)
{
    if (fleetRowPrefab == nullptr)
        return;
    Ref<GameObject> row = SpawnUnder(fleetRowPrefab, fleetListRoot);
    if (Ref<FleetRow> bound = row->GetComponent<FleetRow>())
        bound->Bind(unit);
    fleetRows->Add(row);
}

void MainSceneController::ShowActionMenu(bool show, Ref<IntList> actions)
{
    for (Ref<GameObject> button :
         {moveButton, actionButton2, shipyardButton, scoutButton, actionButton5, fleetManagerButton})
        Activate(button, false);
    if (show && actions != nullptr && actions->get_Count() > 0)
    {
        Ref<CampaignMapController> map = CampaignMapController::get_Instance();
        if (actionMenu != nullptr && map != nullptr && map->sourceObject != nullptr)
            if (Ref<ScreenMarker> marker = actionMenu->GetComponent<ScreenMarker>())
                marker->set_Target(map->sourceObject->get_transform());
        for (int32_t i = 0; i < actions->get_Count(); ++i)
            switch (actions->get_Item(i))
            {
                case 1: Activate(moveButton, true); break;
                case 2: Activate(actionButton2, true); break;
                case 3: Activate(shipyardButton, true); break;
                case 4:
                    Activate(scoutButton, true);
                    SetText(scoutButtonText, String::Concat(String::Concat(Texts::Localize(Texts::ScoutTerm()), " "_s,
                                                                           Number(Current()->scoutPoints)),
                                                            "/"_s, Number(map != nullptr ? map->scoutPointsMax : 0)));
                    break;
                case 5: Activate(actionButton5, true); break;
                case 6: Activate(fleetManagerButton, true); break;
                default: break;
            }
    }
    Activate(actionMenu, show);
}

void MainSceneController::ShowMovementWindow(bool show)
{
    Activate(movementPanel, show);
    if (PlatformFlags::get_Instance()->IsVrBuild())
        for (Ref<GameObject> o : {commandPanel, topBar, vrToggledObject, mapOnlyPanel})
            Activate(o, !show);
    if (!show)
    {
        DestroyAll(movementEntries);
        ShowShipDetails(false, 0, true);
        return;
    }
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    Ref<Territory> source = map->sourceTerritory;
    Ref<Territory> target = map->targetTerritory;
    SetText(sourceNameText, Texts::Localize(source->data->TermName()));
    SetText(targetNameText, Texts::Localize(target->data->TermName()));
    SetText(targetTransportsText, Number(target->data->transportsNeeded));
    const bool move = map->orderMode == 1;
    if (movementModeIcon != nullptr && modeIcons != nullptr && modeIcons->get_Length() >= 2)
        movementModeIcon->set_sprite((*modeIcons)[move ? 0 : 1]);
    SetText(movementTitle, Texts::Localize(move ? Texts::MoveTitle() : Texts::AttackTitle()));
    const bool revealTarget = move || (map->orderMode == 2 && target->data->scouted);
    if (targetCover != nullptr)
        targetCover->set_enabled(!revealTarget);
    DestroyAll(movementEntries);
    for (int32_t i = 0; i < source->ships->get_Count(); ++i)
        AddMovementEntry(source->ships->get_Item(i), sourceListRoot, true, true);
    if (revealTarget)
    {
        for (int32_t i = 0; i < target->ships->get_Count(); ++i)
            AddMovementEntry(target->ships->get_Item(i), targetListRoot, false, false);
        for (int32_t i = 0; i < target->defences->get_Count(); ++i)
            AddMovementEntry(target->defences->get_Item(i), targetListRoot, false, false);
    }
}

void MainSceneController::AddMovementEntry(Ref<ShipData> unit, Ref<GameObject> parent, bool selectable, bool fromSource)
{
    if (movementEntryPrefab == nullptr)
        return;
    Ref<GameObject> entry = SpawnUnder(movementEntryPrefab, parent != nullptr ? parent->get_transform() : nullptr);
    if (Ref<MovementEntry> component = entry->GetComponent<MovementEntry>())
        component->Setup(movementEntries->get_Count(), unit, selectable, fromSource);
    if (unit != nullptr)
        movementEntries->Add(entry);
    else
        QuellinEngine::Object::DestroyImmediate(entry);
}

float MainSceneController::KeepWithinParent(Ref<Transform> panel, float x)
{
    Ref<QuellinEngine::RectTransform> own = scriptrt::As<QuellinEngine::RectTransform>(panel);
    Ref<QuellinEngine::RectTransform> parent =
        own != nullptr ? scriptrt::As<QuellinEngine::RectTransform>(own->get_parent()) : nullptr;
    if (parent == nullptr)
        return x;
    // Both rects are about their pivots: the panel at x spans x + own.xMin to x + own.xMax.
    const QuellinEngine::Rect bounds = parent->get_rect();
    const QuellinEngine::Rect rect = own->get_rect();
    const float lowest = bounds.get_xMin() - rect.get_xMin();
    const float highest = bounds.get_xMax() - rect.get_xMax();
    if (lowest > highest) // wider than its parent: centred, cut evenly on both sides
        return 0.5f * (lowest + highest);
    return std::min(std::max(x, lowest), highest);
}

void MainSceneController::ShowShipDetails(bool show, int32_t index, bool fromSource)
{
    Activate(shipDetailsPanel, show);
    shipDetailsIndex = index;
    DestroyAll(equipmentIcons);
    equipmentIcons = ObjectList::New();
    if (movementPanel != nullptr)
        movementPanel->get_transform()->set_localPosition(QuellinEngine::Vector3{});
    if (!show)
        return;
    if (movementPanel != nullptr && movementPanelHome != nullptr)
    {
        QuellinEngine::Vector3 home = movementPanelHome->get_localPosition();
        const float x = KeepWithinParent(movementPanel->get_transform(), home.x - 292.5f);
        movementPanel->get_transform()->set_localPosition(QuellinEngine::Vector3{x, home.y, home.z});
    }
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    Ref<ShipData> unit;
    if (map != nullptr && map->sourceTerritory != nullptr)
    {
        Ref<Territory> source = map->sourceTerritory;
        if (fromSource)
        {
            if (index >= 0 && index < source->ships->get_Count())
                unit = source->ships->get_Item(index);
        }
        else if (map->targetTerritory != nullptr)
        {
            const int32_t i = index - source->ships->get_Count();
            if (i >= 0 && i < map->targetTerritory->ships->get_Count())
                unit = map->targetTerritory->ships->get_Item(i);
        }
    }
    if (unit == nullptr || unit->owner != AppBootstrap::get_Instance()->currentPlayerIndex)
    {
        Debug::LogWarning(String::Concat("No ship of the current player at movement entry "_s, Number(index)));
        return;
    }
    ShowTurretIcons(unit->weaponTypes, unit->mountClasses, unit->mountIconPositions);
    if (unit->typeId == 5)
        ShowAircraftIcons(unit->aircraftTypes, unit->aircraftIconPositions);
    SetText(shipNameText, unit->name);
    SetText(shipTypeText, Texts::Localize(Texts::ShipTypeTerm(unit->typeId)));
}

void MainSceneController::ShowTurretIcons(Ref<scriptrt::Array<int32_t>> types, Ref<scriptrt::Array<int32_t>> levels,
                                          Ref<scriptrt::Array<QuellinEngine::Vector2>> pairs)
{
    if (equipmentRoot == nullptr || types == nullptr || turretIconPrefab == nullptr)
        return;
    equipmentRoot->get_gameObject()->SetActive(true);
    for (int32_t i = 0; i < types->get_Length(); ++i)
    {
        Ref<GameObject> icon = SpawnUnder(turretIconPrefab, equipmentRoot);
        Ref<WeaponData> data = ShipFactory::CreateWeaponData((*types)[i]);
        if (levels != nullptr && i < levels->get_Length())
            data->sizeClass = (*levels)[i];
        if (pairs != nullptr && i < pairs->get_Length())
            data->slotPosition = (*pairs)[i];
        if (Ref<TurretSlotIcon> slot = icon->GetComponent<TurretSlotIcon>())
        {
            slot->Disable();
            slot->ShowData(data, i);
        }
        equipmentIcons->Add(icon);
    }
}

void MainSceneController::ShowAircraftIcons(Ref<scriptrt::Array<int32_t>> ids,
                                            Ref<scriptrt::Array<QuellinEngine::Vector2>> pairs)
{
    if (equipmentRoot == nullptr || ids == nullptr || aircraftIconPrefab == nullptr)
        return;
    for (int32_t i = 0; i < ids->get_Length(); ++i)
    {
        Ref<GameObject> icon = SpawnUnder(aircraftIconPrefab, equipmentRoot);
        if (pairs != nullptr && i < pairs->get_Length())
            icon->get_transform()->set_localPosition(QuellinEngine::Vector3{(*pairs)[i].x, (*pairs)[i].y, 0});
        if (Ref<Image> image = icon->GetComponent<Image>())
            if (Ref<IconLibrary> icons = Icons())
                image->set_sprite(icons->AircraftIcon((*ids)[i]));
        equipmentIcons->Add(icon);
    }
}

void MainSceneController::SetEntrySelected(bool selected, int32_t index)
{
    if (movementEntries == nullptr || index < 0 || index >= movementEntries->get_Count())
        return;
    Ref<QuellinEngine::Transform> highlight = movementEntries->get_Item(index)->get_transform()->Find("Highlight"_s);
    if (highlight == nullptr)
        return;
    if (Ref<QuellinEngine::UI::Graphic> graphic = highlight->GetComponent<QuellinEngine::UI::Graphic>())
        graphic->set_color(selected ? QuellinEngine::Color(0.22f, 0.36f, 0.59f, 1.0f)
                                    : QuellinEngine::Color(0.08f, 0.08f, 0.08f, 1.0f));
}

void MainSceneController::RestoreEntryColours()
{
    if (movementEntries == nullptr)
        return;
    for (int32_t i = 0; i < movementEntries->get_Count(); ++i)
        if (Ref<MovementEntry> entry = movementEntries->get_Item(i)->GetComponent<MovementEntry>())
            if (entry->graphic != nullptr)
                entry->graphic->set_color(entry->initialColour);
}

void MainSceneController::SetEntryMarker(bool enabled, Ref<ShipData>, Ref<GameObject> entry)
{
    if (entry == nullptr)
        return;
    if (Ref<QuellinEngine::Transform> marker = entry->get_transform()->Find("Marker"_s))
        marker->get_gameObject()->SetActive(enabled);
}

void MainSceneController::ShowGameOver(int32_t winner, bool humanWon)
{
    Activate(gameOverWindow, true);
    if (PlatformFlags::get_Instance()->IsVrBuild() && gameOverWindow != nullptr)
        if (Ref<VrMapHud> hud = VrMapHud::get_Instance())
            hud->PlaceInFront(gameOverWindow);
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<PlayerRecord> winnerRecord = state->players->get_Item(winner);
    Ref<PlayerRecord> first = state->players->get_Item(0);
    if (gameOverFlag != nullptr)
        gameOverFlag->set_sprite(Flag(winnerRecord->faction));
    SetText(gameOverWinnerText,
            Texts::Localize(String::Concat(Texts::FactionPrefix(), Texts::FactionName(winnerRecord->faction),
                                           Texts::WinnerSuffix())));
    SetText(gameOverTurnText, Number(state->turnNumber));
    SetText(gameOverScoreText, Number(first->campaignScore));
    Ref<QuellinEngine::UI::Button> button = gameOverButton;
    if (button != nullptr)
        for (Ref<QuellinEngine::Events::EventAction> listener : {S().continueListener, S().quitListener})
            if (listener != nullptr)
                button->get_onClick()->RemoveListener(listener);
    if (humanWon)
    {
        if (S().continueListener == nullptr)
            S().continueListener = scriptrt::Lambda([] { MainSceneController::OnContinue(); });
        if (button != nullptr)
            button->get_onClick()->AddListener(S().continueListener);
        SetText(gameOverTitle, Texts::Localize(Texts::VictoryTitle()));
        SetText(gameOverResultText, Texts::Localize(String::Concat(Texts::VictoryTextPrefix(),
                                                                   TerritoryData::SideTermName(state->campaignSide))));
    }
    else
    {
        SetText(gameOverResultText,
                Texts::Localize(String::Concat(Texts::DefeatTextPrefix(), Texts::FactionName(winnerRecord->faction))));
        if (S().quitListener == nullptr)
            S().quitListener = scriptrt::Lambda([] { MainSceneController::OnQuit(); });
        if (button != nullptr)
            button->get_onClick()->AddListener(S().quitListener);
        SetText(gameOverTitle, Texts::Localize(Texts::DefeatTitle()));
    }
    if (statShipTypes == nullptr || statRowPrefab == nullptr)
        return;
    for (int32_t i = 0; i < statShipTypes->get_Length(); ++i)
    {
        const int32_t type = (*statShipTypes)[i];
        Ref<GameObject> row = SpawnUnder(statRowPrefab, statsRoot);
        if (Ref<QuellinEngine::Transform> t = row->get_transform()->Find("TypeName"_s))
            SetText(t->GetComponent<QuellinEngine::UI::Text>(), Texts::Localize(Texts::ShipTypeTerm(type)));
        if (Ref<QuellinEngine::Transform> t = row->get_transform()->Find("Icon"_s))
            if (Ref<Image> image = t->GetComponent<Image>(); image != nullptr && Icons() != nullptr)
                image->set_sprite(Icons()->ShipTypeIcon(type));
        const int32_t count = first->shipTypeStats != nullptr && type >= 0 && type < first->shipTypeStats->get_Length()
                                  ? (*first->shipTypeStats)[type]
                                  : 0;
        if (Ref<QuellinEngine::Transform> t = row->get_transform()->Find("Count"_s))
            SetText(t->GetComponent<QuellinEngine::UI::Text>(), Number(count));
    }
}
} // namespace Game
