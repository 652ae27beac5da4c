#include "Game/BattleUnits/Fleet/FleetBuilder.h"

#include <algorithm>

#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/PopupPanel.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/Fleet/FleetBuilderPanel.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipModelBuilder.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/Cameras/CameraController.h"
#include "Game/Cameras/Paths/CameraPathAnimator.h"
#include "Game/Cameras/Vr/FleetVrPanel.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using System::String;
using TouchControls::Gesture;
using TouchControls::TouchGestures;

namespace
{
namespace Names = GameNames::State::Fleet;

Ref<String> BuilderText(std::u16string_view text)
{
    return String::FromUTF16(text);
}

Ref<String> BuilderNumber(int32_t value)
{
    return scriptrt::Box(value)->ToString();
}

template<size_t N>
Ref<scriptrt::Array<int32_t>> BuilderArray(const int32_t (&values)[N])
{
    Ref<scriptrt::Array<int32_t>> array = scriptrt::Array<int32_t>::New(int32_t(N));
    for (size_t i = 0; i < N; ++i)
        (*array)[int32_t(i)] = values[i];
    return array;
}

// A slot or power-up button's name as a decimal number (an optional sign, then digits only).
bool ReadSlotNumber(const Ref<String>& text, int32_t& value)
{
    if (text == nullptr || text->get_Length() == 0)
        return false;
    int64_t result = 0;
    int32_t i = 0;
    const bool negative = text->get_Chars(0) == u'-';
    if (negative || text->get_Chars(0) == u'+')
        i = 1;
    if (i >= text->get_Length())
        return false;
    for (; i < text->get_Length(); ++i)
    {
        const char16_t c = text->get_Chars(i);
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c - u'0');
        if (result > INT32_MAX)
            return false;
    }
    value = int32_t(negative ? -result : result);
    return true;
}

Ref<CameraController> BuilderCamera()
{
    return QuellinEngine::Object::FindObjectOfType<CameraController>();
}

int32_t PositiveDivisor(int32_t value)
{
    return value > 0 ? value : 1;
}
} // namespace

// ---- Life ----

void FleetBuilder::ctor()
{
    slotCount = 10;
    selectedSlot = -1;
    vrScrollMin = -1000.0f;
    vrScrollMax = 1000.0f;
    vrScrollSpeed = 10.0f;
    shipTypesFull = BuilderArray(Names::ShipTypesFull);
    shipTypesReduced = BuilderArray(Names::ShipTypesReduced);
    weaponTypesOffered = BuilderArray(Names::WeaponTypesOffered);
    aircraftTypesOffered = BuilderArray(Names::AircraftTypesOffered);
    trainingPowerUps = List<int32_t>::New();
}

void FleetBuilder::Start()
{
    // Its opener may start it early to open it in the frame it was made; the engine's Start
    // then finds it started.
    if (started)
        return;
    started = true;
    if (sceneHelperPrefab != nullptr && GameObject::Find(BuilderText(Names::SceneHelperName)) == nullptr)
        QuellinEngine::Object::Instantiate(sceneHelperPrefab)->set_name(BuilderText(Names::SceneHelperName));
    S().instance = this;
    FleetEditing::S().editor = Ref<IFleetEditor>(this);
    get_gameObject()->set_name(BuilderText(Names::BuilderName));
    slotCount = slotPositions != nullptr ? slotPositions->get_Length() : 0;
    for (int32_t i = 0; i < slotCount; ++i)
        if (Ref<Transform> position = (*slotPositions)[i])
            position->set_localPosition(Vector3{kSlotSpacing * float(i), 0.0f, 0.0f});
    state = kClosed;
    selectedSlot = -1;
    slotModels = scriptrt::Array<Ref<GameObject>>::New(slotCount);
    slots = scriptrt::Array<Ref<ShipData>>::New(slotCount);

    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    Ref<scriptrt::Array<int32_t>> offered = OfferedShipTypes();
    shipCatalog = scriptrt::Array<Ref<ShipData>>::New(offered->get_Length());
    for (int32_t k = 0; k < offered->get_Length(); ++k)
        (*shipCatalog)[k] = factory->CreateShipData((*offered)[k], false, 1);
    weaponCatalog = scriptrt::Array<Ref<WeaponData>>::New(weaponTypesOffered->get_Length());
    for (int32_t k = 0; k < weaponTypesOffered->get_Length(); ++k)
        (*weaponCatalog)[k] = ShipFactory::CreateWeaponData((*weaponTypesOffered)[k]);
    aircraftCatalog = scriptrt::Array<Ref<AircraftData>>::New(aircraftTypesOffered->get_Length());
    for (int32_t k = 1; k < aircraftTypesOffered->get_Length(); ++k)
        (*aircraftCatalog)[k] = ShipFactory::CreateAircraftData((*aircraftTypesOffered)[k]);

    gestureMode = kSwipeGestureMode;
    trainingPowerUps = List<int32_t>::New();
    if (PlatformFlags::get_Instance()->IsVrBuild() && vrHelperPrefab != nullptr &&
        PlatformModeHolder::get_Instance()->get_Mode() == PlatformMode::kBattleScene)
        vrHelperObject = QuellinEngine::Object::Instantiate(vrHelperPrefab);
}

void FleetBuilder::OnEnable()
{
    if (swipeHandler == nullptr)
    {
        swipeHandler = scriptrt::Bind<&FleetBuilder::OnSwipe>(this);
        tapHandler = scriptrt::Bind<&FleetBuilder::OnTap>(this);
        ignoredHandler = scriptrt::Bind<&FleetBuilder::OnIgnoredGesture>(this);
    }
    TouchGestures::add_OnDrag(swipeHandler);
    TouchGestures::add_OnSwipe(swipeHandler);
    TouchGestures::add_OnTap(tapHandler);
    TouchGestures::add_OnPinchIn(ignoredHandler);
    TouchGestures::add_OnPinchOut(ignoredHandler);
    TouchGestures::add_OnPinchEnd(ignoredHandler);
}

void FleetBuilder::OnDisable()
{
    if (swipeHandler == nullptr)
        return;
    TouchGestures::remove_OnDrag(swipeHandler);
    TouchGestures::remove_OnSwipe(swipeHandler);
    TouchGestures::remove_OnTap(tapHandler);
    TouchGestures::remove_OnPinchIn(ignoredHandler);
    TouchGestures::remove_OnPinchOut(ignoredHandler);
    TouchGestures::remove_OnPinchEnd(ignoredHandler);
}

void FleetBuilder::OnDestroy()
{
    ReleaseSlotArea();
    if (S().instance.object() == this)
        S().instance = nullptr;
    if (FleetEditing::S().editor != nullptr && FleetEditing::S().editor.object() == static_cast<System::Object*>(this))
        FleetEditing::S().editor = nullptr;
}

void FleetBuilder::OnSwipe(Ref<Gesture> gesture)
{
    if (gesture == nullptr || gestureMode != kSwipeGestureMode)
        return;
    if (Ref<CameraController> camera = BuilderCamera())
        camera->Pan(gesture->deltaPosition.x, gesture->deltaPosition.y);
}

void FleetBuilder::OnTap(Ref<Gesture> gesture)
{
    if (gesture != nullptr && gesture->pickedObject != nullptr &&
        gesture->pickedObject->CompareTag(BuilderText(GameNames::State::Scene::Tags::FleetSlot)))
        SelectSlotObject(gesture->pickedObject);
}

// ---- Opening ----

Ref<FleetBuilderPanel> FleetBuilder::Panel()
{
    return FleetBuilderPanel::get_Instance();
}

Ref<scriptrt::Array<int32_t>> FleetBuilder::OfferedShipTypes()
{
    return PlatformFlags::get_Instance()->IsFlag2() ? shipTypesReduced : shipTypesFull;
}

void FleetBuilder::Begin(int32_t budget, int32_t forNation, int32_t builderMode)
{
    mode = builderMode;
    if (mode == kSetupMode)
    {
        inMenu = true;
        menuObject = GameObject::Find(BuilderText(Names::MenuObjectName));
        if (menuObject != nullptr)
            menuObject->SetActive(false);
        cameraPathObject = GameObject::FindGameObjectWithTag(BuilderText(GameNames::State::Scene::Tags::CameraPath));
        if (cameraPathObject != nullptr)
            if (Ref<CameraPathAnimator> animator = cameraPathObject->GetComponent<CameraPathAnimator>())
                animator->Pause();
        stageObject = GameObject::FindGameObjectWithTag(BuilderText(GameNames::State::Scene::Tags::FleetStage));
        if (stageObject != nullptr)
        {
            stageObject->get_transform()->set_localPosition(Vector3{0.0f, 0.0f, -600.0f});
            stageObject->get_transform()->set_localRotation(QuellinEngine::Quaternion::get_identity());
        }
    }
    else
        inMenu = false;

    points = budget;
    captainPoints = points / PositiveDivisor(AppBootstrap::get_Instance()->fleetDivisor);
    nation = forNation;
    state = kOverview;
    selectedSlot = -1;

    Ref<FleetBuilderPanel> panel = Panel();
    if (mode == kRefitMode)
    {
        panel->SetPointsText(false, BuilderNumber(points));
        panel->ShowShipCatalog(false, shipCatalog);
    }
    else
    {
        panel->SetPointsText(true, BuilderNumber(points));
        panel->ShowShipCatalog(true, shipCatalog);
    }
    panel->SetCaptainPointsVisible(inMenu);
    panel->SetCaptainPointsText(BuilderNumber(captainPoints));
    panel->SetSlotsVisible(true);
    EmptySlots();

    if (Ref<CameraController> camera = BuilderCamera())
    {
        HoldSlotArea(camera);
        if (slotPositions != nullptr && slotPositions->get_Length() > 0 && (*slotPositions)[0] != nullptr)
            camera->SetView((*slotPositions)[0]->get_position(), kCameraDepth);
        // The preset view turns the pivot only: a mode change would fly the camera back to the
        // rig's stored distance (the campaign map's, far above the slots), undoing the depth.
        camera->EnterOverviewMode();
    }
    if (builderRoot != nullptr)
        builderRoot->SetActive(true);
}

void FleetBuilder::HoldSlotArea(Ref<CameraController> camera)
{
    bool any = false;
    Vector3 low, high;
    for (int32_t i = 0; slotPositions != nullptr && i < slotPositions->get_Length(); ++i)
    {
        Ref<Transform> position = (*slotPositions)[i];
        if (position == nullptr)
            continue;
        const Vector3 p = position->get_position();
        low = any ? Vector3{std::min(low.x, p.x), 0, std::min(low.z, p.z)} : p;
        high = any ? Vector3{std::max(high.x, p.x), 0, std::max(high.z, p.z)} : p;
        any = true;
    }
    if (any)
        camera->HoldArea(Ref<System::Object>(Ref<FleetBuilder>(this)), low, high);
}

void FleetBuilder::ReleaseSlotArea()
{
    if (Ref<CameraController> camera = BuilderCamera())
        camera->ReleaseArea(Ref<System::Object>(Ref<FleetBuilder>(this)));
}

// ---- Slots ----

void FleetBuilder::EmptySlots()
{
    if (slots == nullptr)
        return;
    for (int32_t i = 0; i < slots->get_Length(); ++i)
        (*slots)[i] = nullptr;
}

void FleetBuilder::DestroySlotModels()
{
    if (slotModels == nullptr)
        return;
    for (int32_t i = 0; i < slotModels->get_Length(); ++i)
    {
        if ((*slotModels)[i] != nullptr)
            QuellinEngine::Object::Destroy((*slotModels)[i]);
        (*slotModels)[i] = nullptr;
    }
}

Ref<ShipData> FleetBuilder::SelectedShip()
{
    if (slots == nullptr || selectedSlot < 0 || selectedSlot >= slots->get_Length())
        return nullptr;
    return (*slots)[selectedSlot];
}

int32_t FleetBuilder::FilledSlotCount()
{
    int32_t filled = 0;
    if (slots != nullptr)
        for (int32_t i = 0; i < slots->get_Length(); ++i)
            filled += (*slots)[i] != nullptr ? 1 : 0;
    return filled;
}

Ref<System::Collections::Generic::List<Ref<ShipData>>> FleetBuilder::FilledSlots()
{
    Ref<List<Ref<ShipData>>> filled = List<Ref<ShipData>>::New();
    if (slots != nullptr)
        for (int32_t i = 0; i < slots->get_Length(); ++i)
            if ((*slots)[i] != nullptr)
                filled->Add((*slots)[i]);
    return filled;
}

void FleetBuilder::SelectSlotObject(Ref<GameObject> slotObject)
{
    if (slotObject == nullptr)
        return;
    int32_t index = 0;
    if (!ReadSlotNumber(slotObject->get_name(), index))
    {
        Debug::LogError(String::Concat(BuilderText(Names::SlotNameError), slotObject->get_name()));
        return;
    }
    if (state == kDetails)
    {
        selectedSlot = -1;
        Close();
        return;
    }
    if (state != kOverview)
        return;
    AbandonTraining();
    if (index == selectedSlot)
    {
        Panel()->ShowSlotInfo(false, slotObject);
        selectedSlot = -1;
        return;
    }
    SelectSlot(index, slotObject);
}

void FleetBuilder::SelectSlot(int32_t slot, Ref<GameObject> slotObject)
{
    selectedSlot = slot;
    Panel()->ShowSlotInfo(true, slotObject);
    if (PlatformFlags::get_Instance()->IsVrBuild())
        return;
    Ref<GameObject> model =
        slotModels != nullptr && slot >= 0 && slot < slotModels->get_Length() ? (*slotModels)[slot] : nullptr;
    if (model == nullptr)
        model = slotObject;
    if (Ref<CameraController> camera = BuilderCamera())
        camera->MoveTo(model->get_transform()->get_position());
}

void FleetBuilder::SelectFleetSlot(int32_t slot)
{
    if (slotModels == nullptr || slot < 0 || slot >= slotModels->get_Length())
    {
        Debug::LogWarning(String::Concat("The fleet builder has no slot "_s, BuilderNumber(slot)));
        return;
    }
    SelectSlotObject((*slotModels)[slot]);
}

void FleetBuilder::PlaceModel(int32_t slot, Ref<ShipData> ship)
{
    Ref<ShipModelBuilder> models = ShipModelBuilder::S().instance;
    if (models == nullptr)
    {
        Debug::LogError("The fleet builder found no ship model builder; the slot stays without a model"_s);
        return;
    }
    Ref<Transform> position = slotPositions != nullptr && slot < slotPositions->get_Length() ? (*slotPositions)[slot]
                                                                                             : Ref<Transform>(nullptr);
    Ref<GameObject> model = models->BuildUnit(ShipData::kShip, ship, position, slot);
    (*slotModels)[slot] = model;
    if (model == nullptr)
        return;
    model->set_name(BuilderNumber(slot));
    // The builder's own copy of the ship: a tap on it selects its slot.
    model->set_tag(BuilderText(GameNames::State::Scene::Tags::FleetSlot));
    if (Ref<QuellinEngine::CapsuleCollider> capsule = model->GetComponent<QuellinEngine::CapsuleCollider>())
        capsule->set_radius(capsule->get_radius() * kTapRadiusFactor);
    if (PlatformFlags::get_Instance()->IsVrBuild() && vrSlotRow != nullptr)
        model->get_transform()->SetParent(vrSlotRow, true);
}

void FleetBuilder::AddShip(int32_t catalogIndex)
{
    if (mode == kRefitMode || state == kClosed)
        return;
    if (shipCatalog == nullptr || catalogIndex < 0 || catalogIndex >= shipCatalog->get_Length())
    {
        Debug::LogWarning(String::Concat("The fleet builder's catalog has no ship "_s, BuilderNumber(catalogIndex)));
        return;
    }
    Ref<ShipData> offered = (*shipCatalog)[catalogIndex];
    if (offered == nullptr || !IsShipTypeUnlocked(offered->typeId))
        return;
    int32_t slot = -1;
    for (int32_t i = 0; i < slots->get_Length() && slot < 0; ++i)
        if ((*slots)[i] == nullptr)
            slot = i;
    if (slot < 0)
    {
        ShowMessageTerm(BuilderText(Names::FleetFullTerm));
        return;
    }
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    if (mode == kReinforcementMode)
    {
        Ref<IFleetBuilderSide> side = FleetEditing::S().battleSide;
        const int32_t inBattle = side != nullptr ? side->GetSideShipCount() : 0;
        const int32_t added = side != nullptr ? side->GetSideAddedShipCount() : 0;
        if (FilledSlotCount() + inBattle >= central->maxShipsPerTerritory)
        {
            ShowMessageTerm(BuilderText(Names::FleetFullTerm));
            return;
        }
        if (FilledSlotCount() + added >= central->reinforcementCap)
        {
            ShowMessageTerm(BuilderText(Names::ReinforcementCapTerm));
            return;
        }
    }
    if (points < offered->scoreValue)
    {
        ShowMessageTerm(BuilderText(Names::NotEnoughPointsTerm));
        return;
    }
    if (central->hintShown8 < 1)
    {
        ShowMessageTerm(BuilderText(mode == kReinforcementMode ? Names::ReinforcementHintTerm : Names::SetupHintTerm));
        StoreHint(central->hintShown8, 7);
    }
    points -= offered->scoreValue;
    Ref<FleetBuilderPanel> panel = Panel();
    panel->SetPointsText(true, BuilderNumber(points));
    Ref<ShipData> ship =
        ShipFactory::get_Instance()->CreateShipData((*OfferedShipTypes())[catalogIndex], false, nation);
    (*slots)[slot] = ship;
    PlaceModel(slot, ship);
    AbandonTraining();
    if ((*slotModels)[slot] != nullptr)
        SelectSlot(slot, (*slotModels)[slot]);
    else
        selectedSlot = slot;
    panel->SetSlotCard(ship, slot);
}

void FleetBuilder::StoreHint(int32_t& counter, int32_t keyIndex)
{
    counter = 1;
    QuellinEngine::PlayerPrefs::SetInt(BuilderText(GameNames::State::PreferenceKeys::Hints[keyIndex]), counter);
    QuellinEngine::PlayerPrefs::Save();
}

void FleetBuilder::LoadExistingFleet()
{
    Ref<IFleetBuilderSide> side = FleetEditing::S().battleSide;
    Ref<List<Ref<ShipData>>> ships = List<Ref<ShipData>>::New();
    if (side == nullptr)
        Debug::LogWarning("The fleet builder has no battle side to load the fleet from"_s);
    else
        for (int32_t b = 0; b < side->GetSideShipCount(); ++b)
            ships->Add(side->GetSideShip(b));
    LoadFleet(ships);
}

void FleetBuilder::LoadFleet(Ref<List<Ref<ShipData>>> ships)
{
    slots = scriptrt::Array<Ref<ShipData>>::New(slotCount);
    if (slotModels == nullptr || slotModels->get_Length() != slotCount)
        slotModels = scriptrt::Array<Ref<GameObject>>::New(slotCount);
    const int32_t count = ships != nullptr ? ships->get_Count() : 0;
    const int32_t positions = slotPositions != nullptr ? slotPositions->get_Length() : 0;
    for (int32_t b = 0; b < count && b < positions && b < slotCount; ++b)
    {
        Ref<ShipData> ship = ships->get_Item(b);
        if (ship == nullptr)
            continue;
        selectedSlot = b;
        PlaceModel(b, ship);
        (*slots)[b] = ship;
        Panel()->SetSlotCard(ship, b);
    }
}

// ---- Details ----

Ref<scriptrt::Array<Ref<WeaponData>>> FleetBuilder::MountRecords(Ref<GameObject> model)
{
    Ref<scriptrt::Array<Ref<Turret>>> turrets = model->GetComponentsInChildren<Turret>(false);
    Ref<scriptrt::Array<Ref<WeaponData>>> records = scriptrt::Array<Ref<WeaponData>>::New(turrets->get_Length());
    for (int32_t i = 0; i < turrets->get_Length(); ++i)
        (*records)[i] = (*turrets)[i]->Record();
    return records;
}

void FleetBuilder::OpenDetails()
{
    Ref<ShipData> ship = SelectedShip();
    Ref<GameObject> model = ship != nullptr ? (*slotModels)[selectedSlot] : Ref<GameObject>(nullptr);
    if (ship == nullptr || model == nullptr)
    {
        Debug::LogWarning("The fleet builder has no selected ship to open"_s);
        return;
    }
    Ref<FleetBuilderPanel> panel = Panel();
    panel->ShowSlotInfo(false, model);
    state = kDetails;
    if (Ref<CameraController> camera = BuilderCamera())
        camera->FocusOn(model->get_transform(), false);
    panel->ShowShipCatalog(false, shipCatalog);
    panel->ShowMountIcons(MountRecords(model), model);
    if (ship->typeId == kCarrierType)
        panel->ShowAircraftIcons(model->GetComponentsInChildren<AircraftLauncher>(false));

    if (!inMenu)
        return;
    Ref<List<Ref<ShipExtraData>>> choices = List<Ref<ShipExtraData>>::New();
    Ref<ShipExtraData> none = ShipExtraData::New();
    none->name = MenuTerms::Translate(BuilderText(Names::NoCaptainTerm));
    none->cost = 0;
    none->available = true;
    none->items = List<int32_t>::New();
    choices->Add(none);
    Ref<scriptrt::Array<Ref<ShipExtraData>>> pool = AppBootstrap::get_Instance()->captainPool;
    if (pool != nullptr)
        for (int32_t i = 0; i < pool->get_Length(); ++i)
        {
            Ref<ShipExtraData> captain = (*pool)[i];
            if (captain == nullptr || !captain->available || int32_t(captain->nation) != nation)
                continue;
            bool elsewhere = false;
            for (int32_t s = 0; s < slots->get_Length() && !elsewhere; ++s)
                elsewhere =
                    s != selectedSlot && (*slots)[s] != nullptr && (*slots)[s]->extra.object() == captain.object();
            if (!elsewhere)
                choices->Add(captain);
        }
    // By level, ascending and stable: the no-captain entry leads the captains of level 0.
    captainChoices = scriptrt::Array<Ref<ShipExtraData>>::New(choices->get_Count());
    for (int32_t i = 0; i < choices->get_Count(); ++i)
    {
        Ref<ShipExtraData> item = choices->get_Item(i);
        int32_t at = i;
        while (at > 0 && int32_t((*captainChoices)[at - 1]->cost) > int32_t(item->cost))
        {
            (*captainChoices)[at] = (*captainChoices)[at - 1];
            --at;
        }
        (*captainChoices)[at] = item;
    }
    int32_t own = 0;
    for (int32_t i = 0; i < captainChoices->get_Length(); ++i)
        if ((*captainChoices)[i].object() == ship->extra.object())
            own = i;

    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    if (central->hintShown9 < 1)
    {
        ShowMessageTerm(BuilderText(Names::DetailsHintTerm));
        StoreHint(central->hintShown9, 8);
    }
    panel->ShowCaptains(true, captainChoices);
    panel->HighlightCaptain(own);
}

Ref<System::Collections::Generic::List<Ref<WeaponData>>> FleetBuilder::FittingWeapons(
    Ref<scriptrt::Array<Ref<WeaponData>>> catalog, int32_t mountClass)
{
    Ref<List<Ref<WeaponData>>> fitting = List<Ref<WeaponData>>::New();
    if (catalog == nullptr)
        return fitting;
    for (int32_t i = 0; i < catalog->get_Length(); ++i)
    {
        Ref<WeaponData> weapon = (*catalog)[i];
        if (weapon == nullptr)
            continue;
        bool fits = false;
        switch (mountClass)
        {
            case 5: fits = weapon->kind == 8 || weapon->kind == 5; break;
            case 4: fits = weapon->sizeClass == 4; break;
            case 3: fits = weapon->kind == 7; break;
            default: fits = weapon->sizeClass <= mountClass; break;
        }
        if (fits)
            fitting->Add(weapon);
    }
    return fitting;
}

void FleetBuilder::SelectMount(int32_t mountIndex)
{
    Ref<ShipData> ship = SelectedShip();
    if (ship == nullptr || ship->mountClasses == nullptr || mountIndex < 0 ||
        mountIndex >= ship->mountClasses->get_Length())
    {
        Debug::LogWarning(String::Concat("The selected ship has no turret mount "_s, BuilderNumber(mountIndex)));
        return;
    }
    selectedMount = mountIndex;
    fittingWeapons = FittingWeapons(weaponCatalog, (*ship->mountClasses)[mountIndex]);
    const int32_t current = ship->weaponTypes != nullptr && mountIndex < ship->weaponTypes->get_Length()
                                ? (*ship->weaponTypes)[mountIndex]
                                : 0;
    Panel()->ShowWeaponCards(true, fittingWeapons, current);
}

void FleetBuilder::AssignWeapon(int32_t cardIndex)
{
    Ref<ShipData> ship = SelectedShip();
    if (ship == nullptr || fittingWeapons == nullptr || cardIndex < 0 || cardIndex >= fittingWeapons->get_Count())
    {
        Debug::LogWarning(String::Concat("The fleet builder offers no weapon card "_s, BuilderNumber(cardIndex)));
        return;
    }
    const int32_t type = fittingWeapons->get_Item(cardIndex)->kind;
    if (!IsWeaponTypeUnlocked(type))
        return;
    if (ship->weaponTypes == nullptr || selectedMount < 0 || selectedMount >= ship->weaponTypes->get_Length())
        return;
    (*ship->weaponTypes)[selectedMount] = type;
    ship->refitted = true;
    Ref<GameObject> model = (*slotModels)[selectedSlot];
    Ref<BattleUnit> unit = model != nullptr ? model->GetComponent<BattleUnit>() : Ref<BattleUnit>(nullptr);
    if (unit != nullptr && unit->turretMounts != nullptr && selectedMount < unit->turretMounts->get_Length() &&
        ShipModelBuilder::S().instance != nullptr)
        ShipModelBuilder::S().instance->ReplaceWeapon((*unit->turretMounts)[selectedMount], ship, selectedMount);
    Ref<FleetBuilderPanel> panel = Panel();
    panel->SetMountIcon(selectedMount, type);
    panel->HighlightCard(cardIndex);
}

void FleetBuilder::SelectAircraftMount(int32_t mountIndex)
{
    Ref<ShipData> ship = SelectedShip();
    if (ship == nullptr)
        return;
    selectedAircraftMount = mountIndex;
    aircraftChoices = List<Ref<AircraftData>>::New();
    for (int32_t k = 1; k <= 2 && aircraftCatalog != nullptr && k < aircraftCatalog->get_Length(); ++k)
        aircraftChoices->Add((*aircraftCatalog)[k]);
    const int32_t current =
        ship->aircraftTypes != nullptr && mountIndex >= 0 && mountIndex < ship->aircraftTypes->get_Length()
            ? (*ship->aircraftTypes)[mountIndex]
            : 0;
    Panel()->ShowAircraftCards(true, aircraftChoices, current);
}

void FleetBuilder::AssignAircraft(int32_t cardIndex)
{
    Ref<ShipData> ship = SelectedShip();
    if (ship == nullptr || aircraftChoices == nullptr || cardIndex < 0 || cardIndex >= aircraftChoices->get_Count() ||
        aircraftChoices->get_Item(cardIndex) == nullptr)
    {
        Debug::LogWarning(String::Concat("The fleet builder offers no aircraft card "_s, BuilderNumber(cardIndex)));
        return;
    }
    const int32_t type = aircraftChoices->get_Item(cardIndex)->kind;
    if (!IsAircraftTypeUnlocked(type))
        return;
    if (ship->aircraftTypes == nullptr || selectedAircraftMount < 0 ||
        selectedAircraftMount >= ship->aircraftTypes->get_Length())
        return;
    (*ship->aircraftTypes)[selectedAircraftMount] = type;
    ship->refitted = true;
    Ref<GameObject> model = (*slotModels)[selectedSlot];
    Ref<BattleUnit> unit = model != nullptr ? model->GetComponent<BattleUnit>() : Ref<BattleUnit>(nullptr);
    if (unit != nullptr && unit->aircraftMounts != nullptr &&
        selectedAircraftMount < unit->aircraftMounts->get_Length() && ShipModelBuilder::S().instance != nullptr)
        ShipModelBuilder::S().instance->ReplaceAircraft((*unit->aircraftMounts)[selectedAircraftMount], ship,
                                                        selectedAircraftMount);
    Ref<FleetBuilderPanel> panel = Panel();
    panel->SetAircraftIcon(selectedAircraftMount, type);
    panel->HighlightCard(cardIndex);
}

void FleetBuilder::AssignCaptain(int32_t listIndex)
{
    Ref<ShipData> ship = SelectedShip();
    if (ship == nullptr || captainChoices == nullptr || listIndex < 0 || listIndex >= captainChoices->get_Length())
    {
        Debug::LogWarning(String::Concat("The fleet builder offers no captain "_s, BuilderNumber(listIndex)));
        return;
    }
    const int32_t left = FleetEditing::ExchangeCaptain(ship, (*captainChoices)[listIndex], captainPoints);
    if (left < 0)
    {
        ShowMessageTerm(BuilderText(Names::NotEnoughCaptainPointsTerm));
        return;
    }
    captainPoints = left;
    Ref<FleetBuilderPanel> panel = Panel();
    panel->HighlightCaptain(listIndex);
    panel->SetCaptainPointsText(BuilderNumber(captainPoints));
}

void FleetBuilder::RemoveSelectedShip()
{
    Ref<ShipData> ship = SelectedShip();
    if (ship == nullptr)
        return;
    AbandonTraining();
    Ref<FleetBuilderPanel> panel = Panel();
    panel->ShowSlotInfo(false, (*slotModels)[selectedSlot]);
    if ((*slotModels)[selectedSlot] != nullptr)
        QuellinEngine::Object::Destroy((*slotModels)[selectedSlot]);
    (*slotModels)[selectedSlot] = nullptr;
    points += ship->scoreValue;
    panel->SetPointsText(mode != kRefitMode, BuilderNumber(points));
    captainPoints += ship->extra != nullptr ? int32_t(ship->extra->cost) : 0;
    panel->SetCaptainPointsText(BuilderNumber(captainPoints));
    (*slots)[selectedSlot] = nullptr;
    panel->RemoveSlotCard(selectedSlot);
    selectedSlot = -1;
}

// ---- Captain training ----

int32_t FleetBuilder::PowerUpPrice(int32_t kind)
{
    Ref<scriptrt::Array<int32_t>> prices = AppBootstrap::get_Instance()->tableB;
    return prices != nullptr && kind >= 0 && kind < prices->get_Length() ? (*prices)[kind] : 0;
}

void FleetBuilder::OpenTraining()
{
    Ref<ShipData> ship = SelectedShip();
    if (ship == nullptr || ship->extra == nullptr)
        return;
    AbandonTraining();
    Ref<ShipExtraData> captain = ship->extra;
    if (captain->items == nullptr)
        captain->items = List<int32_t>::New();
    const int32_t divisor = PositiveDivisor(AppBootstrap::get_Instance()->trainingDivisor);
    trainingCaptain = captain;
    trainingSavedPowerUps = List<int32_t>::New();
    for (int32_t i = 0; i < captain->items->get_Count(); ++i)
        trainingSavedPowerUps->Add(captain->items->get_Item(i));
    trainingLevelCost = int32_t(captain->cost) / divisor;
    trainingPowerUps = captain->items;
    Ref<FleetBuilderPanel> panel = Panel();
    panel->ShowTraining(true, trainingPowerUps);
    trainingPowerUpCost = 0;
    for (int32_t i = 0; i < trainingPowerUps->get_Count(); ++i)
        trainingPowerUpCost += PowerUpPrice(trainingPowerUps->get_Item(i));
    trainingRefund = trainingLevelCost + trainingPowerUpCost;
    points += trainingRefund;
    panel->SetPointsText(mode != kRefitMode, BuilderNumber(points));
    panel->SetTrainingLevelText(captain->cost);
    panel->SetTrainingCostText(trainingPowerUpCost + trainingLevelCost);
}

void FleetBuilder::SetTrainingLevel(float level)
{
    trainingLevel = int32_t(level);
    ChangeTrainingLevel();
}

void FleetBuilder::ChangeTrainingLevel()
{
    const int32_t divisor = PositiveDivisor(AppBootstrap::get_Instance()->trainingDivisor);
    const int64_t byPoints = int64_t(points) * divisor;
    const int32_t most = int32_t(std::max<int64_t>(0, std::min<int64_t>(kMaxTrainingLevel, byPoints)));
    trainingLevel = std::clamp(trainingLevel, 0, most);
    trainingLevelCost = trainingLevel / divisor;
    Ref<FleetBuilderPanel> panel = Panel();
    panel->SetTrainingLevelText(trainingLevel);
    panel->SetTrainingCostText(trainingPowerUpCost + trainingLevelCost);
}

void FleetBuilder::ToggleTrainingPowerUp(Ref<GameObject> button)
{
    if (button == nullptr)
        return;
    int32_t kind = 0;
    if (!ReadSlotNumber(button->get_name(), kind))
    {
        Debug::LogError(String::Concat(BuilderText(Names::PowerUpNameError), button->get_name()));
        return;
    }
    const int32_t price = PowerUpPrice(kind);
    if (trainingPowerUps->Contains(kind))
    {
        trainingPowerUpCost -= price;
        trainingPowerUps->Remove(kind);
    }
    else if (points < price)
    {
        ShowMessageTerm(BuilderText(Names::NotEnoughCaptainPointsTerm));
        return;
    }
    else
    {
        trainingPowerUpCost += price;
        trainingPowerUps->Add(kind);
    }
    Panel()->SetTrainingCostText(trainingPowerUpCost + trainingLevelCost);
}

void FleetBuilder::ConfirmTraining()
{
    if (trainingCaptain == nullptr)
        return;
    Ref<FleetBuilderPanel> panel = Panel();
    panel->ShowTraining(false, trainingPowerUps);
    points -= trainingLevelCost + trainingPowerUpCost;
    panel->SetPointsText(mode != kRefitMode, BuilderNumber(points));
    trainingCaptain->cost = trainingLevel;
    Ref<List<int32_t>> fresh = List<int32_t>::New();
    for (int32_t i = 0; i < trainingPowerUps->get_Count(); ++i)
        fresh->Add(trainingPowerUps->get_Item(i));
    trainingCaptain->items = fresh;
    trainingPowerUps->Clear();
    trainingCaptain = nullptr;
    trainingSavedPowerUps = nullptr;
}

void FleetBuilder::AbandonTraining()
{
    if (trainingCaptain == nullptr)
        return;
    points -= trainingRefund;
    if (trainingCaptain->items != nullptr && trainingSavedPowerUps != nullptr)
    {
        trainingCaptain->items->Clear();
        for (int32_t i = 0; i < trainingSavedPowerUps->get_Count(); ++i)
            trainingCaptain->items->Add(trainingSavedPowerUps->get_Item(i));
    }
    trainingCaptain = nullptr;
    trainingSavedPowerUps = nullptr;
    trainingPowerUps = List<int32_t>::New();
    trainingLevelCost = 0;
    trainingPowerUpCost = 0;
    Ref<FleetBuilderPanel> panel = Panel();
    panel->ShowTraining(false, trainingPowerUps);
    panel->SetPointsText(mode != kRefitMode, BuilderNumber(points));
}

// ---- Closing ----

void FleetBuilder::Close()
{
    Ref<FleetBuilderPanel> panel = Panel();
    if (state == kDetails)
    {
        AbandonTraining();
        state = kOverview;
        panel->ShowWeaponCards(false, nullptr, 0);
        if (mode != kRefitMode)
            panel->ShowShipCatalog(true, shipCatalog);
        panel->ShowCaptains(false, nullptr);
        if (Ref<CameraController> camera = BuilderCamera())
            camera->EnterOverviewMode();
        selectedSlot = -1;
        return;
    }
    if (state == kOverview)
    {
        AbandonTraining();
        state = kClosed;
        panel->SetPointsText(false, String::Empty());
        panel->ShowShipCatalog(false, shipCatalog);
        DestroySlotModels();
        slots = scriptrt::Array<Ref<ShipData>>::New(slotCount);
        ReleaseSlotArea();
    }
}

void FleetBuilder::Hide()
{
    if (state == kDetails)
        Close();
    else if (builderRoot != nullptr)
        builderRoot->SetActive(false);
    AbandonTraining();
    Ref<FleetBuilderPanel> panel = Panel();
    panel->SetPointsText(false, String::Empty());
    panel->ShowShipCatalog(false, shipCatalog);
    panel->ShowSlotInfo(false, nullptr);
    panel->ClearSlotCards();
    panel->SetSlotsVisible(false);
    EmptySlots();
    DestroySlotModels();
    ReleaseSlotArea();
    if (mode != kSetupMode)
        return;
    if (menuObject != nullptr)
        menuObject->SetActive(true);
    if (cameraPathObject != nullptr)
        if (Ref<CameraPathAnimator> animator = cameraPathObject->GetComponent<CameraPathAnimator>())
            animator->Play();
}

void FleetBuilder::BackFromDetails()
{
    if (state == kDetails)
        Close();
}

void FleetBuilder::BackFromMount()
{
    // In VR the panel's line pointed at the mount's ship: it goes first.
    if (PlatformFlags::get_Instance()->IsVrBuild())
        if (Ref<FleetVrPanel> panel = QuellinEngine::Object::FindObjectOfType<FleetVrPanel>())
            panel->ShowLine(false, nullptr);
    Close();
}

void FleetBuilder::ShowHint()
{
    ShowMessageTerm(BuilderText(Names::HelpHintTerm));
}

void FleetBuilder::ScrollSlots(float x)
{
    if (!PlatformFlags::get_Instance()->IsVrBuild() || vrSlotRow == nullptr)
        return;
    Vector3 local = vrSlotRow->get_localPosition();
    const float moved = vrScrollSpeed * x + local.x;
    if (moved >= vrScrollMin && moved <= vrScrollMax)
        vrSlotRow->set_localPosition(Vector3{moved, local.y, local.z});
}

void FleetBuilder::SetVrObjectVisible(bool visible)
{
    if (vrHelperObject != nullptr)
        vrHelperObject->SetActive(visible);
}

// ---- Locks and messages ----

bool FleetBuilder::RefuseLocked(int32_t achievement)
{
    if (ShipFactory::IsUnlocked(achievement))
        return false;
    Ref<String> title = String::Empty();
    if (Ref<AchievementManager> manager = AchievementManager::get_Instance())
        if (manager->Achievements.object() != nullptr)
            if (Ref<Achievement> record = manager->GetAchievement(AchievementId(achievement)))
                title = MenuTerms::Translate(record->Title);
    ShowMessageText(String::Concat(MenuTerms::Translate(BuilderText(Names::LockedPrefix)), title));
    return true;
}

bool FleetBuilder::IsShipTypeUnlocked(int32_t type)
{
    return type < 4 || type > 6 || !RefuseLocked(706 - type);
}

bool FleetBuilder::IsWeaponTypeUnlocked(int32_t type)
{
    if (type == 3)
        return !RefuseLocked(800);
    if (type == 15)
        return !RefuseLocked(801);
    return true;
}

bool FleetBuilder::IsAircraftTypeUnlocked(int32_t type)
{
    return type != 4 || !RefuseLocked(802);
}

void FleetBuilder::ShowMessageText(Ref<String> text)
{
    if (mode == kSetupMode)
    {
        PopupPanel::get_Instance()->Show(true, text, true);
        return;
    }
    if (Ref<IFleetBuilderSide> side = FleetEditing::S().battleSide)
        side->ShowMessage(text);
    else
        Debug::LogWarning(text);
}

void FleetBuilder::ShowMessageTerm(Ref<String> term)
{
    ShowMessageText(MenuTerms::Translate(term));
}
} // namespace Game

SCRIPT_REFLECT(Game::FleetBuilder, "Game", SCRIPT_FIELD(sceneHelperPrefab), SCRIPT_FIELD(slotPositions),
               SCRIPT_FIELD(points), SCRIPT_FIELD(captainPoints), SCRIPT_FIELD(nation), SCRIPT_FIELD(builderRoot),
               SCRIPT_FIELD(slots), SCRIPT_FIELD(gestureMode), SCRIPT_FIELD(shipTypesFull),
               SCRIPT_FIELD(shipTypesReduced), SCRIPT_FIELD(weaponTypesOffered), SCRIPT_FIELD(aircraftTypesOffered),
               SCRIPT_FIELD(shipCatalog), SCRIPT_FIELD(weaponCatalog), SCRIPT_FIELD(fittingWeapons),
               SCRIPT_FIELD(aircraftCatalog), SCRIPT_FIELD(aircraftChoices), SCRIPT_FIELD(slotModels),
               SCRIPT_FIELD(selectedSlot), SCRIPT_FIELD(selectedMount), SCRIPT_FIELD(selectedAircraftMount),
               SCRIPT_FIELD(state), SCRIPT_FIELD(captainChoices), SCRIPT_FIELD(trainingPowerUpCost),
               SCRIPT_FIELD(trainingLevelCost), SCRIPT_FIELD(trainingLevel), SCRIPT_FIELD(trainingPowerUps),
               SCRIPT_FIELD(slotCount), SCRIPT_FIELD(menuObject), SCRIPT_FIELD(cameraPathObject),
               SCRIPT_FIELD(stageObject), SCRIPT_FIELD(inMenu), SCRIPT_FIELD(mode), SCRIPT_FIELD(vrPanelObject),
               SCRIPT_FIELD(vrSlotRow), SCRIPT_FIELD(vrScrollMin), SCRIPT_FIELD(vrScrollMax),
               SCRIPT_FIELD(vrScrollSpeed), SCRIPT_FIELD(vrHelperPrefab), SCRIPT_FIELD(vrHelperObject),
               SCRIPT_FIELD(trainingCaptain), SCRIPT_FIELD(trainingSavedPowerUps), SCRIPT_FIELD(trainingRefund),
               SCRIPT_FIELD(started), SCRIPT_FIELD(swipeHandler), SCRIPT_FIELD(tapHandler),
               SCRIPT_FIELD(ignoredHandler), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnEnable),
               SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(OnSwipe), SCRIPT_METHOD(OnTap),
               SCRIPT_METHOD(Begin), SCRIPT_METHOD(SelectSlotObject), SCRIPT_METHOD(AddShip),
               SCRIPT_METHOD(LoadExistingFleet), SCRIPT_METHOD(OpenDetails), SCRIPT_METHOD(SelectMount),
               SCRIPT_METHOD(AssignWeapon), SCRIPT_METHOD(SelectAircraftMount), SCRIPT_METHOD(AssignAircraft),
               SCRIPT_METHOD(AssignCaptain), SCRIPT_METHOD(RemoveSelectedShip), SCRIPT_METHOD(OpenTraining),
               SCRIPT_METHOD(ChangeTrainingLevel), SCRIPT_METHOD(SetTrainingLevel),
               SCRIPT_METHOD(ToggleTrainingPowerUp), SCRIPT_METHOD(ConfirmTraining), SCRIPT_METHOD(Close),
               SCRIPT_METHOD(Hide), SCRIPT_METHOD(BackFromDetails), SCRIPT_METHOD(BackFromMount),
               SCRIPT_METHOD(ShowHint), SCRIPT_METHOD(ScrollSlots), SCRIPT_METHOD(SetVrObjectVisible),
               SCRIPT_IMPLEMENTS(Game::IFleetEditor));
