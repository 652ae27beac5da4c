#include "Tests/RenderScenes/Probes/OverlayBattleProbe.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/Hud/TurretSlotIcon.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/BattleUnits/Hud/UnitStatusDisplay.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PlayerRecord.h"
#include "scriptrt/Reflect.h"

namespace Probes
{
using scriptrt::Ref;
using System::String;
namespace QE = QuellinEngine;

namespace
{
struct FixedShip
{
    const char* name;
    int32_t owner, typeId;
    QE::Vector3 at;
};
const FixedShip kShips[4] = {
    {"Ardent", 0, 2, {-300, 0, 0}},
    {"Kestrel", 1, 1, {350, 0, 250}},
    {"Bulwark", 0, 3, {0, 0, -250}},
    {"Meridian", 1, 2, {420, 0, -200}},
};
// Far to the right of the view in the displays' scene: off screen, its arrow at the edge.
const QE::Vector3 kOffScreen{4000, 0, 300};
} // namespace

void OverlayBattleProbe::Start()
{
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    state->gameMode = 1;
    state->difficulty = 0;
    state->battleValue10 = 1.0f;
    state->players = System::Collections::Generic::List<Ref<Game::PlayerRecord>>::New();
    const QE::Color colours[2] = {QE::Color(0.3f, 0.6f, 1, 1), QE::Color(1, 0.45f, 0.35f, 1)};
    for (int32_t p = 0; p < 2; ++p)
    {
        Ref<Game::PlayerRecord> player = Game::PlayerRecord::New();
        player->name = p == 0 ? "Aldren"_s : "Calmora"_s;
        player->faction = p == 0 ? 1 : 3;
        player->colour = colours[p];
        state->players->Add(player);
    }
    Ref<Game::BattleManager> manager = QE::GameObject::New("BattleManager"_s)->AddComponent<Game::BattleManager>();
    manager->interactive = true;
    QE::Object::Instantiate(hudPrefab);
    int32_t id = 0;
    for (const FixedShip& ship : kShips)
    {
        Ref<QE::GameObject> object = QE::GameObject::New(String::FromUTF8(ship.name));
        object->SetActive(false);
        object->get_transform()->set_position(scene == 1 && id == 3 ? kOffScreen : ship.at);
        Ref<Game::BattleUnit> unit = object->AddComponent<Game::BattleUnit>();
        unit->data = Game::ShipData::New();
        unit->data->kind = Game::ShipData::kShip;
        unit->data->typeId = ship.typeId;
        unit->data->owner = ship.owner;
        unit->data->unitId = id++;
        unit->data->name = String::FromUTF8(ship.name);
        unit->data->maxHealth = 900;
        unit->data->health = 900;
        unit->data->isVisible = true;
        object->AddComponent<Game::UnitStatusDisplaySpawner>()->displayPrefab = displayPrefab;
        object->SetActive(true);
        manager->units->Add(object);
        manager->unitComponents->Add(unit);
    }
}

void OverlayBattleProbe::Select(int32_t step)
{
    Ref<Game::BattleManager> manager = Game::BattleManager::Existing();
    Ref<Game::BattleHudController> hud = Game::BattleHudController::get_Instance();
    if (hud == nullptr || manager == nullptr || manager->views->get_Count() == 0)
        return;
    // The HUD's view, added to the manager when the HUD woke.
    Ref<Game::IBattleView> view = (*manager->views)[manager->views->get_Count() - 1];
    Ref<QE::GameObject> ship = (*manager->units)[0];
    if (step == 0)
    {
        manager->activeUnit = ship;
        manager->SetSelectedObject(ship);
        Game::ObjectSelectionPackage selection{};
        selection.selectedObject = ship;
        selection.unit = (*manager->unitComponents)[0];
        selection.isSelected = true;
        selection.orderKinds = System::Collections::Generic::List<int32_t>::New();
        selection.orderKinds->Add(2);
        selection.orderKinds->Add(3);
        view->ShowSelection(selection);
        view->ShowSelectionMarker(ship->get_transform()->get_position(), false);
        return;
    }
    if (step == 1)
    {
        manager->order.kind = Game::OrderPackage::kShipMove;
        manager->arcWidth = 90;
        manager->arcCentre = 0;
        view->ShowShipControls();
        view->SetHeadingDisplay(60);
        view->SetPowerSlider(0.6f);
        view->SetPowerDisplay(0.6f);
        return;
    }
    Ref<QE::GameObject> turretObject = QE::GameObject::New("Turret"_s);
    turretObject->get_transform()->SetParent(ship->get_transform(), false);
    Ref<Game::Turret> turret = turretObject->AddComponent<Game::Turret>();
    turret->data = Game::WeaponData::New();
    turret->data->range = 800;
    turret->data->mountAngle = 360;
    manager->order.kind = Game::OrderPackage::kTurretAim;
    manager->selectedWeapon = turretObject;
    manager->arcWidth = 60;
    view->ShowTurretPanel(turretObject);
}

void OverlayBattleProbe::ShowWeapons(int32_t step)
{
    Ref<Game::BattleManager> manager = Game::BattleManager::Existing();
    Ref<Game::BattleHudController> hud = Game::BattleHudController::get_Instance();
    if (hud == nullptr || manager == nullptr || manager->views->get_Count() == 0)
        return;
    Ref<Game::IBattleView> view = (*manager->views)[manager->views->get_Count() - 1];
    Ref<QE::GameObject> ship = (*manager->units)[0];
    Ref<Game::BattleUnit> unit = (*manager->unitComponents)[0];
    if (step == 0)
    {
        manager->activeUnit = ship;
        manager->SetSelectedObject(ship);
        unit->data->maxAircraftLaunches = 1;
        // Two guns, fore and aft (the aft one destroyed), and two hangars amidships.
        const QE::Vector2 gunSlots[2] = {{0, 60}, {0, -60}};
        unit->weapons = scriptrt::Array<Ref<Game::Turret>>::New(2);
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<QE::GameObject> mount = QE::GameObject::New(String::FromUTF8("Gun" + std::to_string(i)));
            mount->get_transform()->SetParent(ship->get_transform(), false);
            Ref<Game::Turret> gun = mount->AddComponent<Game::Turret>();
            gun->data = Game::WeaponData::New();
            gun->data->kind = 2;
            gun->data->condition = i == 0 ? Game::WeaponData::kIntact : Game::WeaponData::kDestroyed;
            gun->data->mountAngle = i == 0 ? 0 : 180;
            gun->data->slotPosition = gunSlots[i];
            gun->data->damage = 120;
            gun->data->range = 3000;
            gun->data->barrels = 3;
            gun->data->shotsPerTurn = 2;
            gun->data->reloadTurns = 1;
            gun->shotsLeft = 2;
            (*unit->weapons)[i] = gun;
        }
        const int32_t kinds[2] = {3, 2};
        unit->aircraftLaunchers = scriptrt::Array<Ref<Game::AircraftLauncher>>::New(2);
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<QE::GameObject> mount = QE::GameObject::New(String::FromUTF8("Hangar" + std::to_string(i)));
            mount->get_transform()->SetParent(ship->get_transform(), false);
            Ref<Game::AircraftLauncher> hangar = mount->AddComponent<Game::AircraftLauncher>();
            Ref<Game::AircraftData> data = Game::AircraftData::New();
            data->kind = kinds[i];
            data->condition = Game::WeaponData::kIntact;
            data->health = data->maxHealth = 80;
            data->bombDamage = i == 0 ? 160 : 0;
            data->dropCount = i == 0 ? 2 : 0;
            data->attackRadius = i == 0 ? 300 : 600;
            data->slotPosition = QE::Vector2{i == 0 ? -30.0f : 30.0f, 0};
            hangar->data = data;
            (*unit->aircraftLaunchers)[i] = hangar;
        }
        manager->order.kind = Game::OrderPackage::kTurretAim;
        view->ShowWeaponButtons(ship);
        view->ShowAircraftButtons(ship, true);
        return;
    }
    if (step == 1)
    {
        // The destroyed gun's button: its state, and the buttons stay.
        if (Ref<Game::TurretSlotIcon> icon = (*hud->weaponButtons)[1]->GetComponent<Game::TurretSlotIcon>())
            icon->OnClick();
        return;
    }
    Ref<QE::GameObject> hangar = (*unit->aircraftLaunchers)[0]->get_gameObject();
    if (step == 2)
    {
        hud->FillTurretPanel(false, nullptr, nullptr, QE::Color(1, 1, 1, 1));
        manager->order.kind = Game::OrderPackage::kLauncher;
        manager->selectedWeapon = hangar;
        hud->ShowSpecialObjectInfo(hangar);
        return;
    }
    if (step == 3)
    {
        (*unit->aircraftLaunchers)[0]->LauncherCommand1();
        manager->arcWidth = 360;
        hud->ShowSpecialObjectInfo(hangar);
        hud->ShowLauncherAim();
        view->SetHeadingDisplay(30);
        return;
    }
    if (step == 4)
    {
        // The launch put back; two power-ups held, their list opened by the power-up button.
        hud->ClearSelectionHud();
        manager->order.kind = Game::OrderPackage::kUnitSelected;
        for (int32_t kind : {Game::PowerUp::kAirStrike, Game::PowerUp::kRepair})
        {
            Ref<Game::PowerUp> crate = QE::GameObject::New("Crate"_s)->AddComponent<Game::PowerUp>();
            crate->kind = kind;
            manager->CollectPowerUp(crate);
            crate->get_gameObject()->SetActive(false);
        }
        hud->ShowPowerUpInfo(false, 0);
        manager->ShowPowerUps();
        return;
    }
    // The air strike chosen from the list: its info and the controls it aims with.
    manager->UsePowerUp(0);
}

void OverlayBattleProbe::Update()
{
    ++frames;
    if (scene == 2)
    {
        if (frames == 2 || frames == 5 || frames == 9)
            Select(frames == 2 ? 0 : frames == 5 ? 1 : 2);
        return;
    }
    if (scene == 3)
    {
        const int32_t steps[] = {2, 5, 9, 12, 15, 18};
        for (int32_t step = 0; step < 6; ++step)
            if (frames == steps[step])
                ShowWeapons(step);
        return;
    }
    if (frames != 2)
        return;
    Ref<Game::BattleHudController> hud = Game::BattleHudController::get_Instance();
    Ref<Game::BattleManager> manager = Game::BattleManager::Existing();
    if (hud == nullptr || manager == nullptr)
        return;
    auto unitAt = [&](int32_t i) { return (*manager->unitComponents)[i]; };
    if (scene == 1)
    {
        Game::DamagePackage hit{};
        hit.damage = 600;
        unitAt(1)->TakeDamage(hit);
        unitAt(2)->Disable();
        return;
    }
    // A turret of the first ship: its range rings.
    Ref<QE::GameObject> turret = QE::GameObject::New("Turret"_s);
    turret->get_transform()->set_position(unitAt(0)->get_transform()->get_position());
    Ref<Game::WeaponData> data = Game::WeaponData::New();
    data->range = 800;
    hud->ShowRangeRings(turret, data);
    hud->DrawImpactMarker(60, QE::Vector3{300, 0, -120}, 45, 1234);
    Ref<QE::GameObject> target = unitAt(1)->get_gameObject();
    hud->AddListEntry("120"_s, target);
    hud->AddListEntry(Game::BattleHudController::WeaponHitText(3, 0, false), target);
    hud->AddListEntry(Game::BattleHudController::WeaponHitText(0, 1, true), target);
    Ref<QE::Transform> bulwark = unitAt(2)->get_transform();
    const QE::Vector3 parts[3] = {{-40, 0, 0}, {0, 0, 0}, {40, 0, 0}};
    const int32_t kinds[3] = {1, 2, 5};
    const int32_t health[3] = {40, 0, 100};
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<QE::GameObject> part = QE::GameObject::New("Part"_s);
        part->get_transform()->set_position(bulwark->get_position() + parts[i]);
        hud->AddUnitLabel(part, Game::BattleHudController::PartLabelText(kinds[i], health[i], 100),
                          health[i] <= 0 ? QE::Color(1, 0, 0, 1) : QE::Color(1, 1, 1, 1));
    }
    if (hud->unitLabelsPanel)
        hud->unitLabelsPanel->SetActive(true);
}
} // namespace Probes

SCRIPT_REFLECT(Probes::OverlayBattleProbe, "Probes", SCRIPT_FIELD(hudPrefab), SCRIPT_FIELD(displayPrefab),
               SCRIPT_FIELD(scene), SCRIPT_FIELD(frames), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update));
