#include "Game/BattleUnits/Fleet/FleetBuilderPanel.h"

#include "Game/AppFlow/MenuTerms.h"
#include "Game/BattleUnits/Fleet/FleetBuilder.h"
#include "Game/BattleUnits/Fleet/FleetCatalogCards.h"
#include "Game/BattleUnits/Hud/FleetCards.h"
#include "Game/BattleUnits/Hud/TurretSlotIcon.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/Cameras/Vr/FleetVrPanel.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Resources.h"
#include "ScriptUI/Controls/Button.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Object;
using QuellinEngine::UI::Toggle;
using System::String;

namespace
{
namespace Names = GameNames::State::Fleet;

Ref<String> PanelText(std::u16string_view text)
{
    return String::FromUTF16(text);
}

Ref<String> PanelNumber(int32_t value)
{
    return scriptrt::Box(value)->ToString();
}

void SetObjectActive(const Ref<GameObject>& object, bool active)
{
    if (object != nullptr)
        object->SetActive(active);
}

template<class T>
void SetComponentActive(const Ref<T>& component, bool active)
{
    if (component != nullptr)
        component->get_gameObject()->SetActive(active);
}

void DestroyEntries(const Ref<System::Collections::Generic::List<Ref<GameObject>>>& entries, bool immediate)
{
    if (entries == nullptr)
        return;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (Ref<GameObject> entry = entries->get_Item(i))
        {
            if (immediate)
                Object::DestroyImmediate(entry);
            else
                Object::Destroy(entry);
        }
    entries->Clear();
}

// A follower over a ship model projects through the scene's camera; the menu scene has no battle
// camera of the rig's name, so one without a camera takes the main camera (or the scene's camera).
void FollowModel(const Ref<ScreenMarker>& marker, const Ref<GameObject>& model)
{
    if (marker == nullptr || model == nullptr)
        return;
    if (marker->uiCamera == nullptr)
        marker->uiCamera = QuellinEngine::Camera::get_main();
    if (marker->uiCamera == nullptr)
        marker->uiCamera = QuellinEngine::Object::FindObjectOfType<QuellinEngine::Camera>();
    marker->set_Target(model->get_transform());
    marker->Place();
}

// Clicks on a mount or aircraft icon go to the builder's mount choice by the icon's index.
void ListenForMount(const Ref<GameObject>& icon, int32_t index, bool aircraft)
{
    Ref<QuellinEngine::UI::Button> button = icon->GetComponent<QuellinEngine::UI::Button>();
    if (button == nullptr)
        return;
    button->get_onClick()->AddListener(scriptrt::Lambda([index, aircraft] {
        Ref<FleetBuilder> builder = FleetBuilder::S().instance;
        if (builder == nullptr)
            return;
        if (aircraft)
            builder->SelectAircraftMount(index);
        else
            builder->SelectMount(index);
    }));
}
} // namespace

void FleetBuilderPanel::Awake()
{
    get_gameObject()->set_name(PanelText(Names::PanelName));
    shipCards = List<Ref<GameObject>>::New();
    cardEntries = List<Ref<GameObject>>::New();
    mountIcons = List<Ref<GameObject>>::New();
    cardToggles = List<Ref<Toggle>>::New();
    aircraftIcons = List<Ref<GameObject>>::New();
    captainCards = List<Ref<GameObject>>::New();
    captainToggles = List<Ref<Toggle>>::New();
    slotCards = List<Ref<GameObject>>::New();
    if (PlatformFlags::get_Instance()->IsVrBuild())
        TakeVrElements();
}

namespace
{
bool PanelVr()
{
    return PlatformFlags::get_Instance()->IsVrBuild();
}
// The scene's VR fleet panel, null when it has none (asking the singleton would make one).
Ref<FleetVrPanel> VrFleetPanel()
{
    return QuellinEngine::Object::FindObjectOfType<FleetVrPanel>();
}
} // namespace

void FleetBuilderPanel::TakeVrElements()
{
    Ref<FleetVrPanel> vr = VrFleetPanel();
    if (vr == nullptr)
    {
        QuellinEngine::Debug::LogWarning(
            "The fleet builder's panel finds no VR fleet panel; it keeps its own elements"_s);
        return;
    }
    // Every later operation works on the world-space copies.
    cardPanel = vr->cardPanel;
    cardContent = vr->cardContent;
    cardScrollbar = vr->cardScrollbar;
    slotInfo = vr->slotInfo;
    trainingHiddenObject = vr->trainingHiddenObject;
    sellButton = vr->sellButton;
    iconPanel = vr->iconPanel;
    captainPanel = vr->captainPanel;
    captainContent = vr->captainContent;
    slotRow = vr->slotRow;
    slotCardParent = vr->slotCardParent;
    pointsPanel = vr->pointsPanel;
    pointsText = vr->pointsText;
    captainPointsPanel = vr->captainPointsPanel;
    captainPointsText = vr->captainPointsText;
}

int32_t FleetBuilderPanel::BuilderMode()
{
    Ref<FleetBuilder> builder = FleetBuilder::S().instance;
    return builder != nullptr ? builder->mode : 0;
}

Ref<GameObject> FleetBuilderPanel::NewEntry(const Ref<GameObject>& prefab, const Ref<QuellinEngine::Transform>& parent)
{
    if (prefab == nullptr)
        return nullptr;
    Ref<GameObject> entry = Object::Instantiate(prefab);
    if (parent != nullptr)
        entry->get_transform()->SetParent(parent, false);
    entry->SetActive(true);
    return entry;
}

// ---- Texts and visibility ----

void FleetBuilderPanel::SetVisible(bool visible)
{
    SetObjectActive(root, visible);
}

void FleetBuilderPanel::SetPointsText(bool visible, Ref<String> text)
{
    if (pointsText != nullptr)
        pointsText->set_text(text);
    SetObjectActive(pointsPanel, visible);
}

void FleetBuilderPanel::SetCaptainPointsVisible(bool visible)
{
    SetObjectActive(captainPointsPanel, visible);
}

void FleetBuilderPanel::SetCaptainPointsText(Ref<String> text)
{
    if (captainPointsText != nullptr)
        captainPointsText->set_text(text);
}

void FleetBuilderPanel::SetSlotsVisible(bool visible)
{
    SetObjectActive(slotRow, visible);
}

void FleetBuilderPanel::SetTrainingLevelText(int32_t level)
{
    if (trainingLevelText != nullptr)
        trainingLevelText->set_text(String::Concat(PanelNumber(level), PanelText(Names::TrainingLevelSuffix)));
}

void FleetBuilderPanel::SetTrainingCostText(int32_t cost)
{
    if (trainingCostText != nullptr)
        trainingCostText->set_text(PanelNumber(cost));
}

void FleetBuilderPanel::InvokeReferenced()
{
    if (referencedComponent != nullptr)
        referencedComponent->SendMessage("ShowHint"_s);
}

// ---- The card list ----

void FleetBuilderPanel::ShowShipCatalog(bool visible, Ref<scriptrt::Array<Ref<ShipData>>> catalog)
{
    SetObjectActive(cardPanel, visible);
    if (visible)
    {
        const int32_t mode = BuilderMode();
        for (int32_t i = 0; catalog != nullptr && i < catalog->get_Length(); ++i)
        {
            Ref<ShipData> ship = (*catalog)[i];
            if (ship == nullptr || (ship->typeId == 7 && mode == FleetBuilder::kSetupMode))
                continue;
            Ref<GameObject> card = NewEntry(shipCardPrefab, cardContent);
            if (card == nullptr)
                continue;
            if (Ref<ShipInfoCard> info = card->GetComponent<ShipInfoCard>())
                info->Show(ship, i);
            shipCards->Add(card);
        }
    }
    else
    {
        DestroyEntries(shipCards, false);
        QuellinEngine::Resources::UnloadUnusedAssets();
    }
    if (cardScrollbar != nullptr)
        cardScrollbar->set_value(1.0f);
}

void FleetBuilderPanel::ClearCardEntries()
{
    DestroyEntries(cardEntries, true);
    cardToggles->Clear();
}

void FleetBuilderPanel::ClearIcons()
{
    DestroyEntries(mountIcons, false);
    DestroyEntries(aircraftIcons, false);
    SetComponentActive(iconPanel, false);
}

void FleetBuilderPanel::ShowWeaponCards(bool visible, Ref<List<Ref<WeaponData>>> weapons, int32_t currentType)
{
    ClearCardEntries();
    SetObjectActive(cardPanel, visible);
    if (!visible)
    {
        if (cardScrollbar != nullptr)
            cardScrollbar->set_value(1.0f);
        ClearIcons();
        return;
    }
    for (int32_t i = 0; weapons != nullptr && i < weapons->get_Count(); ++i)
    {
        Ref<WeaponData> weapon = weapons->get_Item(i);
        Ref<GameObject> entry = NewEntry(weaponCardPrefab, cardContent);
        if (entry == nullptr || weapon == nullptr)
            continue;
        Ref<WeaponInfoCard> card = entry->GetComponent<WeaponInfoCard>();
        if (card != nullptr)
            card->Show(weapon, i);
        Ref<Toggle> toggle = card != nullptr ? card->selectionToggle : Ref<Toggle>(nullptr);
        if (toggle != nullptr)
            toggle->set_isOn(weapon->kind == currentType);
        cardEntries->Add(entry);
        cardToggles->Add(toggle);
    }
}

void FleetBuilderPanel::ShowAircraftCards(bool visible, Ref<List<Ref<AircraftData>>> aircraft, int32_t currentType)
{
    ClearCardEntries();
    SetObjectActive(cardPanel, visible);
    if (!visible)
    {
        if (cardScrollbar != nullptr)
            cardScrollbar->set_value(1.0f);
        ClearIcons();
        return;
    }
    for (int32_t i = 0; aircraft != nullptr && i < aircraft->get_Count(); ++i)
    {
        Ref<AircraftData> record = aircraft->get_Item(i);
        Ref<GameObject> entry = NewEntry(aircraftCardPrefab, cardContent);
        if (entry == nullptr || record == nullptr)
            continue;
        Ref<AircraftInfoCard> card = entry->GetComponent<AircraftInfoCard>();
        if (card != nullptr)
            card->Setup(record, i);
        Ref<Toggle> toggle = card != nullptr ? card->selectionToggle : Ref<Toggle>(nullptr);
        if (toggle != nullptr)
            toggle->set_isOn(record->kind == currentType);
        cardEntries->Add(entry);
        cardToggles->Add(toggle);
    }
}

void FleetBuilderPanel::HighlightCard(int32_t index)
{
    for (int32_t i = 0; i < cardToggles->get_Count(); ++i)
        if (Ref<Toggle> toggle = cardToggles->get_Item(i))
            toggle->set_isOn(false);
    if (index >= 0 && index < cardToggles->get_Count() && cardToggles->get_Item(index) != nullptr)
        cardToggles->get_Item(index)->set_isOn(true);
}

void FleetBuilderPanel::HighlightCaptain(int32_t index)
{
    for (int32_t i = 0; i < captainToggles->get_Count(); ++i)
        if (Ref<Toggle> toggle = captainToggles->get_Item(i))
            toggle->set_isOn(false);
    if (index >= 0 && index < captainToggles->get_Count() && captainToggles->get_Item(index) != nullptr)
        captainToggles->get_Item(index)->set_isOn(true);
}

void FleetBuilderPanel::ShowCaptains(bool visible, Ref<scriptrt::Array<Ref<ShipExtraData>>> captains)
{
    SetObjectActive(captainPanel, visible);
    if (!visible)
    {
        DestroyEntries(captainCards, false);
        captainToggles->Clear();
        return;
    }
    for (int32_t i = 0; captains != nullptr && i < captains->get_Length(); ++i)
    {
        Ref<GameObject> entry = NewEntry(captainCardPrefab, captainContent);
        if (entry == nullptr)
            continue;
        if (Ref<ShipExtraListEntry> card = entry->GetComponent<ShipExtraListEntry>(); card != nullptr && (*captains)[i])
            card->Setup((*captains)[i], i);
        captainCards->Add(entry);
        captainToggles->Add(entry->GetComponent<Toggle>());
    }
}

// ---- The selected ship ----

void FleetBuilderPanel::ShowSlotInfo(bool visible, Ref<GameObject> slotObject)
{
    const bool vr = PanelVr();
    if (visible && !vr)
        FollowModel(slotInfo, slotObject);
    SetComponentActive(sellButton, BuilderMode() != FleetBuilder::kRefitMode);
    SetComponentActive(slotInfo, visible);
    // In VR the info stays on the panel; the panel's line points at the slot instead.
    if (vr)
        if (Ref<FleetVrPanel> panel = VrFleetPanel())
            panel->ShowLine(visible, slotObject);
}

void FleetBuilderPanel::ShowMountIcons(Ref<scriptrt::Array<Ref<WeaponData>>> weapons, Ref<GameObject> model)
{
    SetComponentActive(iconPanel, true);
    if (!PanelVr())
        FollowModel(iconPanel, model);
    else if (Ref<FleetVrPanel> panel = VrFleetPanel())
        panel->ShowLine(true, model);
    Ref<QuellinEngine::Transform> parent = iconPanel != nullptr ? iconPanel->get_transform() : get_transform();
    for (int32_t i = 0; weapons != nullptr && i < weapons->get_Length(); ++i)
    {
        Ref<GameObject> icon = NewEntry(mountIconPrefab, parent);
        if (icon == nullptr)
            continue;
        if (Ref<TurretSlotIcon> slotIcon = icon->GetComponent<TurretSlotIcon>(); slotIcon != nullptr && (*weapons)[i])
            slotIcon->ShowData((*weapons)[i], i);
        ListenForMount(icon, i, false);
        mountIcons->Add(icon);
    }
}

void FleetBuilderPanel::ShowAircraftIcons(Ref<scriptrt::Array<Ref<AircraftLauncher>>> launchers)
{
    Ref<QuellinEngine::Transform> parent = iconPanel != nullptr ? iconPanel->get_transform() : get_transform();
    for (int32_t i = 0; launchers != nullptr && i < launchers->get_Length(); ++i)
    {
        Ref<GameObject> icon = NewEntry(aircraftIconPrefab, parent);
        if (icon == nullptr)
            continue;
        Ref<AircraftLauncher> launcher = (*launchers)[i];
        if (Ref<UnitIcon> unitIcon = icon->GetComponent<UnitIcon>(); unitIcon != nullptr && launcher != nullptr)
        {
            Ref<WeaponData> record = launcher->data;
            const QuellinEngine::Vector2 at = record != nullptr ? record->slotPosition : QuellinEngine::Vector2{};
            unitIcon->SetupAircraft(0, AircraftIconInfo{1, at.x, at.y}, i, true, false);
            if (unitIcon->iconImage != nullptr && record != nullptr)
                unitIcon->iconImage->set_sprite(IconLibrary::get_Instance()->AircraftIcon(record->kind));
        }
        ListenForMount(icon, i, true);
        aircraftIcons->Add(icon);
    }
}

void FleetBuilderPanel::SetMountIcon(int32_t mount, int32_t weaponType)
{
    if (mount < 0 || mount >= mountIcons->get_Count() || mountIcons->get_Item(mount) == nullptr)
        return;
    Ref<TurretSlotIcon> icon = mountIcons->get_Item(mount)->GetComponent<TurretSlotIcon>();
    if (icon != nullptr && icon->iconImage != nullptr)
        icon->iconImage->set_sprite(IconLibrary::get_Instance()->WeaponKindIcon(weaponType));
}

void FleetBuilderPanel::SetAircraftIcon(int32_t mount, int32_t aircraftType)
{
    if (mount < 0 || mount >= aircraftIcons->get_Count() || aircraftIcons->get_Item(mount) == nullptr)
        return;
    Ref<UnitIcon> icon = aircraftIcons->get_Item(mount)->GetComponent<UnitIcon>();
    if (icon != nullptr && icon->iconImage != nullptr)
        icon->iconImage->set_sprite(IconLibrary::get_Instance()->AircraftIcon(aircraftType));
}

// ---- Training ----

void FleetBuilderPanel::ShowTraining(bool visible, Ref<List<int32_t>> kinds)
{
    for (int32_t i = 0; powerUpToggles != nullptr && i < powerUpToggles->get_Length(); ++i)
    {
        Ref<GameObject> object = (*powerUpToggles)[i];
        Ref<Toggle> toggle = object != nullptr ? object->GetComponent<Toggle>() : Ref<Toggle>(nullptr);
        if (toggle != nullptr)
            toggle->set_isOn(visible && kinds != nullptr && kinds->Contains(i + 1));
    }
    SetObjectActive(trainingPanel, visible);
    SetObjectActive(trainingHiddenObject, !visible);
}

// ---- Slot cards ----

void FleetBuilderPanel::SetSlotCard(Ref<ShipData> ship, int32_t slot)
{
    if (slot < 0)
        return;
    Ref<GameObject> card = NewEntry(slotCardPrefab, slotCardParent);
    if (card == nullptr)
        return;
    if (Ref<FleetSlotCard> slotCard = card->GetComponent<FleetSlotCard>())
        slotCard->Setup(ship, slot);
    if (slot < slotCards->get_Count())
    {
        if (Ref<GameObject> old = slotCards->get_Item(slot))
            Object::Destroy(old);
        slotCards->set_Item(slot, card);
        return;
    }
    // A slot beyond the list's end: the places between stay empty until their cards come.
    while (slotCards->get_Count() < slot)
        slotCards->Add(nullptr);
    slotCards->Add(card);
}

void FleetBuilderPanel::RemoveSlotCard(int32_t slot)
{
    if (slot < 0 || slot >= slotCards->get_Count())
        return;
    if (Ref<GameObject> card = slotCards->get_Item(slot))
        Object::Destroy(card);
    slotCards->set_Item(slot, nullptr);
}

void FleetBuilderPanel::ClearSlotCards()
{
    DestroyEntries(slotCards, false);
}

// ---- FleetSlotCard ----

void FleetSlotCard::Setup(Ref<ShipData> ship, int32_t slot)
{
    data = ship;
    slotIndex = slot;
    if (ship == nullptr)
        return;
    if (nameText != nullptr)
        nameText->set_text(ship->name);
    Ref<IconLibrary> icons = IconLibrary::get_Instance();
    if (ship->kind == ShipData::kShip)
    {
        if (typeText != nullptr)
            typeText->set_text(MenuTerms::Translate(String::Concat(PanelText(Names::ShipCardTypePrefix),
                                                                   ShipTypeCard::TypeName(ship->typeId)))
                                   ->ToUpperInvariant());
        if (typeIcon != nullptr)
            typeIcon->set_sprite(icons->ShipTypeIcon(ship->typeId));
        if (healthBar != nullptr)
            healthBar->set_fillAmount(ship->maxHealth != 0 ? float(ship->health) / float(ship->maxHealth) : 0.0f);
        if (refitMark != nullptr)
            refitMark->set_enabled(ship->refitted);
    }
    else
    {
        static const char* const kKindNames[] = {"Blank", "None", "Ship", "Fort", "Battery", "Station"};
        Ref<String> kindName =
            ship->kind >= 0 && ship->kind < 6 ? String::FromUTF8(kKindNames[ship->kind]) : PanelNumber(ship->kind);
        if (typeText != nullptr)
            typeText->set_text(
                MenuTerms::Translate(String::Concat(PanelText(Names::UnitKindPrefix), kindName))->ToUpperInvariant());
        if (typeIcon != nullptr)
            typeIcon->set_sprite(icons->UnitKindIcon(ship->kind));
        if (refitMark != nullptr)
            refitMark->set_enabled(false);
    }
    if (flagImage != nullptr)
    {
        Ref<AppBootstrap> central = AppBootstrap::get_Instance();
        const int32_t owner = ship->owner;
        const int32_t faction = central->players != nullptr && owner >= 0 && owner < central->players->get_Count() &&
                                        central->players->get_Item(owner) != nullptr
                                    ? central->players->get_Item(owner)->faction
                                    : 0;
        flagImage->set_sprite(icons->TeamIcon(faction));
    }
}

void FleetSlotCard::OnClick()
{
    if (Ref<FleetBuilder> builder = FleetBuilder::S().instance)
        builder->SelectFleetSlot(slotIndex);
}
} // namespace Game

SCRIPT_REFLECT(Game::FleetBuilderPanel, "Game", SCRIPT_FIELD(root), SCRIPT_FIELD(cardPanel),
               SCRIPT_FIELD(shipCardPrefab), SCRIPT_FIELD(cardContent), SCRIPT_FIELD(cardScrollbar),
               SCRIPT_FIELD(shipCards), SCRIPT_FIELD(slotInfo), SCRIPT_FIELD(trainingHiddenObject),
               SCRIPT_FIELD(sellButton), SCRIPT_FIELD(weaponCardPrefab), SCRIPT_FIELD(iconPanel),
               SCRIPT_FIELD(mountIconPrefab), SCRIPT_FIELD(cardEntries), SCRIPT_FIELD(mountIcons),
               SCRIPT_FIELD(cardToggles), SCRIPT_FIELD(aircraftCardPrefab), SCRIPT_FIELD(aircraftIconPrefab),
               SCRIPT_FIELD(aircraftIcons), SCRIPT_FIELD(captainPanel), SCRIPT_FIELD(captainCardPrefab),
               SCRIPT_FIELD(captainContent), SCRIPT_FIELD(captainCards), SCRIPT_FIELD(captainToggles),
               SCRIPT_FIELD(trainingPanel), SCRIPT_FIELD(trainingCostText), SCRIPT_FIELD(trainingLevelText),
               SCRIPT_FIELD(referencedComponent), SCRIPT_FIELD(powerUpToggles), SCRIPT_FIELD(slotRow),
               SCRIPT_FIELD(slotCardPrefab), SCRIPT_FIELD(slotCardParent), SCRIPT_FIELD(slotCards),
               SCRIPT_FIELD(pointsPanel), SCRIPT_FIELD(pointsText), SCRIPT_FIELD(captainPointsPanel),
               SCRIPT_FIELD(captainPointsText), SCRIPT_METHOD(Awake), SCRIPT_METHOD(SetVisible),
               SCRIPT_METHOD(SetPointsText), SCRIPT_METHOD(InvokeReferenced));
SCRIPT_REFLECT(Game::FleetSlotCard, "Game", SCRIPT_FIELD(flagImage), SCRIPT_FIELD(nameText), SCRIPT_FIELD(typeText),
               SCRIPT_FIELD(healthBar), SCRIPT_FIELD(refitMark), SCRIPT_FIELD(typeIcon), SCRIPT_FIELD(data),
               SCRIPT_FIELD(slotIndex), SCRIPT_METHOD(Setup), SCRIPT_METHOD(OnClick));
