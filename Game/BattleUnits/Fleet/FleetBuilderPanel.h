#pragma once
// FleetBuilderPanel: the interface of the fleet builder: the points and captain-points texts, one
// scrolling card list that shows in turn the ship catalog, the weapons that fit a mount or the
// aircraft on offer, the captain cards, a floating info panel over the selected ship, the mount
// and aircraft icons over the ship in the details view, the training view, and a row of slot
// cards (one per filled slot). It builds, fills, highlights and destroys interface objects only;
// every decision is the FleetBuilder's. A scene singleton.
//
//     panel->ShowShipCatalog(true, builder->shipCatalog);   // one ShipInfoCard per ship
//     panel->SetSlotCard(ship, 3);                          // appended or put in place of slot 3's
//     panel->ShowWeaponCards(true, fitting, currentKind);   // the card of `currentKind` ticked
//
// FleetSlotCard: the card of one filled slot: flag, name, type (or unit kind), health bar, refit
// mark and type icon. A click selects the slot's model in the builder.
#include <cstdint>

#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Foundation/Singletons.h"
#include "Game/Records/ShipData.h"
#include "Game/Records/ShipExtraData.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace Game
{
class AircraftLauncher;

class FleetBuilderPanel : public SceneSingleton<FleetBuilderPanel>
{
    SCRIPT_CLASS(FleetBuilderPanel, SceneSingleton<FleetBuilderPanel>);

public:
    using GameObject = QuellinEngine::GameObject;
    using Text = QuellinEngine::UI::Text;
    using Toggle = QuellinEngine::UI::Toggle;
    template<class T>
    using List = System::Collections::Generic::List<T>;

    Ref<GameObject> root;
    Ref<GameObject> cardPanel;
    Ref<GameObject> shipCardPrefab;
    Ref<QuellinEngine::Transform> cardContent;
    Ref<QuellinEngine::UI::Scrollbar> cardScrollbar;
    Ref<List<Ref<GameObject>>> shipCards;
    Ref<ScreenMarker> slotInfo;
    Ref<GameObject> trainingHiddenObject;
    Ref<QuellinEngine::Component> sellButton;
    Ref<GameObject> weaponCardPrefab;
    Ref<ScreenMarker> iconPanel;
    Ref<GameObject> mountIconPrefab;
    Ref<List<Ref<GameObject>>> cardEntries;
    Ref<List<Ref<GameObject>>> mountIcons;
    Ref<List<Ref<Toggle>>> cardToggles;
    Ref<GameObject> aircraftCardPrefab;
    Ref<GameObject> aircraftIconPrefab;
    Ref<List<Ref<GameObject>>> aircraftIcons;
    Ref<GameObject> captainPanel;
    Ref<GameObject> captainCardPrefab;
    Ref<QuellinEngine::Transform> captainContent;
    Ref<List<Ref<GameObject>>> captainCards;
    Ref<List<Ref<Toggle>>> captainToggles;
    Ref<GameObject> trainingPanel;
    Ref<Text> trainingCostText;
    Ref<Text> trainingLevelText;
    Ref<QuellinEngine::Behaviour> referencedComponent;
    Ref<scriptrt::Array<Ref<GameObject>>> powerUpToggles; // kind 1 first
    Ref<GameObject> slotRow;
    Ref<GameObject> slotCardPrefab;
    Ref<QuellinEngine::Transform> slotCardParent;
    Ref<List<Ref<GameObject>>> slotCards; // by slot index; an entry may be null
    Ref<GameObject> pointsPanel;
    Ref<Text> pointsText;
    Ref<GameObject> captainPointsPanel;
    Ref<Text> captainPointsText;

    void Awake();
    // VR builds: the elements the VR fleet panel holds copies of are taken from it (none without
    // one, with one warning).
    void TakeVrElements();

    void SetVisible(bool visible);
    void SetPointsText(bool visible, Ref<System::String> text);
    void SetCaptainPointsVisible(bool visible);
    void SetCaptainPointsText(Ref<System::String> text);
    void SetSlotsVisible(bool visible);
    void ShowShipCatalog(bool visible, Ref<scriptrt::Array<Ref<ShipData>>> catalog);
    void ShowWeaponCards(bool visible, Ref<List<Ref<WeaponData>>> weapons, int32_t currentType);
    void ShowAircraftCards(bool visible, Ref<List<Ref<AircraftData>>> aircraft, int32_t currentType);
    void ShowCaptains(bool visible, Ref<scriptrt::Array<Ref<ShipExtraData>>> captains);
    void HighlightCard(int32_t index);
    void HighlightCaptain(int32_t index);
    void ShowSlotInfo(bool visible, Ref<GameObject> slotObject);
    void SetSlotCard(Ref<ShipData> ship, int32_t slot);
    void RemoveSlotCard(int32_t slot);
    void ClearSlotCards();
    void ShowMountIcons(Ref<scriptrt::Array<Ref<WeaponData>>> weapons, Ref<GameObject> model);
    void ShowAircraftIcons(Ref<scriptrt::Array<Ref<AircraftLauncher>>> launchers);
    void SetMountIcon(int32_t mount, int32_t weaponType);
    void SetAircraftIcon(int32_t mount, int32_t aircraftType);
    void ShowTraining(bool visible, Ref<List<int32_t>> kinds);
    void SetTrainingLevelText(int32_t level);
    void SetTrainingCostText(int32_t cost);
    // Calls the referenced component's help operation (bound in the scene: its ShowHint).
    void InvokeReferenced();

private:
    void ClearCardEntries();
    void ClearIcons();
    Ref<GameObject> NewEntry(const Ref<GameObject>& prefab, const Ref<QuellinEngine::Transform>& parent);
    // The builder's mode, 0 with no builder.
    static int32_t BuilderMode();
};

class FleetSlotCard : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FleetSlotCard, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::UI::Image> flagImage;
    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Text> typeText;
    Ref<QuellinEngine::UI::Image> healthBar; // filled
    Ref<QuellinEngine::Behaviour> refitMark;
    Ref<QuellinEngine::UI::Image> typeIcon;
    Ref<ShipData> data;
    int32_t slotIndex;

    void Setup(Ref<ShipData> ship, int32_t slot);
    void OnClick();
};
} // namespace Game
