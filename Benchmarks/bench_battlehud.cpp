// The battle HUD's unit list. BuildUnitList for 24 units (an entry instantiated per unit, its
// texts, icons, colours and health fill set, sorted by initiative, the list folded), against
// instantiating the same entry prefab 24 times and setting the same texts, sprites, colours and
// fills plainly; RefreshUnitList over the 24 entries (each entry's two children, found once and
// held, recoloured by the unit's turn state, the turn passing between two units), against setting
// the same 48 colours on held references.
// Each is followed by the same canvas update of the overlay canvas the list lies on.
// The weapon panels of a selected carrier: its six weapon buttons and two secondary-weapon
// buttons (a TurretSlotIcon each, placed and tinted by its weapon), then its launcher chosen (the
// buttons cleared, the launcher's panel with its commands, state and figures), against
// instantiating the same eight button prefabs plainly and setting the same sprites and panel
// texts; the buttons go at the end of a frame outside the timing in both.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/Hud/HudPieces.h"
#include "Game/BattleUnits/Hud/TurretSlotIcon.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PlayerRecord.h"
#include "Game/Records/ShipExtraData.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "ScriptUI/Layout/GridLayoutGroup.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::BattleHudController;
using Game::BattleManager;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using scriptrt::Ref;
using System::String;
namespace UI = QuellinEngine::UI;

constexpr int kUnits = 24;

int32_t InitiativeOf(int i)
{
    return 10 + (i * 37) % 90;
}

Ref<QuellinEngine::Sprite> MakeSprite(int32_t width, int32_t height)
{
    Ref<QuellinEngine::Texture2D> texture = QuellinEngine::Texture2D::New(width, height);
    SpriteCreationSettings settings;
    settings.rect = Rectf(0, 0, float(width), float(height));
    settings.meshType = kSpriteMeshFullRect;
    ::Sprite* native = CreateSprite(*static_cast<::Texture2D*>(texture->GetCachedPtr()), settings, "icon");
    return scriptrt::Cast<QuellinEngine::Sprite>(
        Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(native))));
}

Ref<scriptrt::Array<Ref<QuellinEngine::Sprite>>> Sprites(int32_t count)
{
    auto array = scriptrt::Array<Ref<QuellinEngine::Sprite>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*array)[i] = MakeSprite(16, 16);
    return array;
}

Ref<GameObject> NewObject(const char* name, Ref<Transform> parent)
{
    Ref<GameObject> o = GameObject::New(String::FromUTF8(name));
    o->AddComponent<QuellinEngine::RectTransform>();
    if (parent)
        o->get_transform()->SetParent(parent, false);
    return o;
}

template<class T>
Ref<T> NewGraphic(const char* name, Ref<Transform> parent)
{
    Ref<GameObject> o = NewObject(name, parent);
    o->AddComponent<QuellinEngine::CanvasRenderer>();
    Ref<T> graphic = o->AddComponent<T>();
    // Texts with the built-in font, as the HUD's have a font: the canvas update lays their glyphs out.
    if constexpr (std::is_same_v<T, UI::Text>)
        graphic->UseBuiltinFont();
    return graphic;
}

struct Scene
{
    static inline VirtualFrameWorld* world = nullptr;
    static inline Ref<BattleManager> manager;
    static inline Ref<BattleHudController> hud;
    static inline Ref<GameObject> entryPrefab;
    static inline Ref<Transform> grid;
};

// The entry as the HUD's tests lay it out: a background image, the name, initiative and class
// texts, the team and class icons, a filled health bar and the three layout rects.
Ref<GameObject> MakeEntryPrefab()
{
    Ref<GameObject> entry = NewObject("UnitEntry", nullptr);
    entry->AddComponent<QuellinEngine::CanvasRenderer>();
    entry->AddComponent<UI::Image>();
    Ref<Game::HudUnitListEntry> e = entry->AddComponent<Game::HudUnitListEntry>();
    Ref<Transform> t = entry->get_transform();
    NewGraphic<UI::Image>("Background", t);
    e->layoutRect = NewObject("Layout", t)->GetComponent<QuellinEngine::RectTransform>();
    e->upperRect = NewObject("Upper", e->layoutRect)->GetComponent<QuellinEngine::RectTransform>();
    e->lowerRect = NewObject("Lower", e->layoutRect)->GetComponent<QuellinEngine::RectTransform>();
    // The name is a direct child: the list finds it by name among the entry's children.
    e->nameText = NewGraphic<UI::Text>("Name", t);
    e->initiativeText = NewGraphic<UI::Text>("Initiative", e->upperRect);
    e->classText = NewGraphic<UI::Text>("Class", e->lowerRect);
    e->teamIcon = NewGraphic<UI::Image>("Team", e->lowerRect);
    e->classIcon = NewGraphic<UI::Image>("ClassIcon", e->lowerRect);
    NewGraphic<UI::Image>("Health", t)->set_type(UI::ImageType::Filled);
    return entry;
}

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-battlehud");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
        state->turnsByUnit = true;
        state->roundLimit = INT_MAX;
        state->gameMode = 1;
        state->players = System::Collections::Generic::List<Ref<Game::PlayerRecord>>::New();
        for (int p = 0; p < 2; ++p)
        {
            Ref<Game::PlayerRecord> player = Game::PlayerRecord::New();
            player->name = p == 0 ? "Aldren"_s : "Calmora"_s;
            player->faction = p == 0 ? 1 : 3;
            player->colour = p == 0 ? Color(0.9f, 0.3f, 0.8f, 1) : Color(0.7f, 0.8f, 0.6f, 1);
            state->players->Add(player);
        }
        Ref<Game::IconLibrary> icons = Game::IconLibrary::get_Instance();
        icons->teamIcons = Sprites(5);
        icons->shipTypeIcons = Sprites(8);
        icons->unitKindIcons = Sprites(6);

        Ref<BattleManager> manager = GameObject::New("Battle"_s)->AddComponent<BattleManager>();
        manager->initiativeCeiling = 60;
        for (int i = 0; i < kUnits; ++i)
        {
            Ref<GameObject> object = GameObject::New("Unit"_s);
            Ref<Game::BattleUnit> unit = object->AddComponent<Game::BattleUnit>();
            unit->data = Game::ShipData::New();
            unit->data->kind = Game::ShipData::kShip;
            unit->data->typeId = 1 + i % 7;
            unit->data->owner = i % 2;
            unit->data->unitId = i;
            unit->data->name = String::Format("Ship {0}"_s, scriptrt::Box(i));
            unit->data->maxHealth = 1000;
            unit->data->health = 1000 - 30 * i;
            unit->data->extra = Game::ShipExtraData::New();
            unit->data->extra->cost = InitiativeOf(i);
            manager->units->Add(object);
            manager->unitComponents->Add(unit);
            manager->initiatives->Add(InitiativeOf(i));
        }
        manager->activeUnit = manager->units->get_Item(3);
        Scene::manager = manager;

        // The list on an overlay canvas; the controller on an object of its own that is never woken
        // (the list's operations need only the references set here).
        Ref<GameObject> canvas = NewObject("Canvas", nullptr);
        canvas->AddComponent<QuellinEngine::Canvas>();
        Ref<GameObject> panel = NewObject("UnitList", canvas->get_transform());
        Ref<GameObject> grid = NewObject("Grid", panel->get_transform());
        Ref<GameObject> holder = GameObject::New("Hud"_s);
        holder->SetActive(false);
        Ref<BattleHudController> hud = holder->AddComponent<BattleHudController>();
        // What waking would make: the list's records.
        hud->unitEntries = System::Collections::Generic::List<Ref<GameObject>>::New();
        hud->unitByEntry = System::Collections::Generic::Dictionary<Ref<GameObject>, Ref<Game::BattleUnit>>::New();
        hud->unitListPanel = panel->GetComponent<QuellinEngine::RectTransform>();
        hud->unitListGrid = grid->AddComponent<UI::GridLayoutGroup>();
        hud->unitListGrid->set_cellSize(QuellinEngine::Vector2{180, 80});
        Scene::entryPrefab = MakeEntryPrefab();
        Scene::entryPrefab->SetActive(false);
        hud->unitEntryPrefab = Scene::entryPrefab;
        Scene::hud = hud;
        Scene::grid = grid->get_transform();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

// Removes the entries a run made, so that every iteration builds the list anew.
void ClearList(std::vector<Ref<GameObject>>* plain)
{
    Ref<BattleHudController> hud = Scene::hud;
    for (int32_t i = hud->unitEntries->get_Count() - 1; i >= 0; --i)
        QuellinEngine::Object::DestroyImmediate((*hud->unitEntries)[i]);
    hud->unitEntries->Clear();
    hud->unitByEntry->Clear();
    hud->unitListCompact = false;
    if (plain != nullptr)
    {
        for (Ref<GameObject>& object : *plain)
            QuellinEngine::Object::DestroyImmediate(object);
        plain->clear();
    }
}

void BM_BuildUnitList24(benchmark::State& state)
{
    EnsureScene();
    Scene::entryPrefab->SetActive(true);
    for (auto _ : state)
    {
        Scene::hud->BuildUnitList();
        QuellinEngine::Canvas::ForceUpdateCanvases();
        state.PauseTiming();
        ClearList(nullptr);
        state.ResumeTiming();
    }
    Scene::entryPrefab->SetActive(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildUnitList24);

// The same entries made plainly: instantiated in initiative order under the grid, with the same
// name, class, initiative, icons, background colour, health fill and folded tint.
void BM_PlainInstantiateEntries24(benchmark::State& state)
{
    EnsureScene();
    Scene::entryPrefab->SetActive(true);
    Ref<BattleManager> manager = Scene::manager;
    Ref<Game::IconLibrary> icons = Game::IconLibrary::get_Instance();
    Ref<Game::AppBootstrap> app = Game::AppBootstrap::get_Instance();
    std::vector<int> order(kUnits);
    for (int i = 0; i < kUnits; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [](int a, int b) { return InitiativeOf(a) > InitiativeOf(b); });
    std::vector<Ref<String>> classes, levels;
    for (int i = 0; i < kUnits; ++i)
    {
        classes.push_back(String::Format("SHIPTYPE_{0}"_s, scriptrt::Box(i % 7)));
        levels.push_back(String::Format("{0}"_s, scriptrt::Box(InitiativeOf(i))));
    }
    std::vector<Ref<GameObject>> made;
    for (auto _ : state)
    {
        for (int i : order)
        {
            Ref<Game::ShipData> data = (*manager->unitComponents)[i]->data;
            Ref<GameObject> object = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(Scene::entryPrefab));
            object->get_transform()->SetParent(Scene::grid, false);
            Ref<Game::HudUnitListEntry> entry = object->GetComponent<Game::HudUnitListEntry>();
            entry->nameText->set_text(data->name);
            entry->classText->set_text(classes[i]);
            entry->initiativeText->set_text(levels[i]);
            entry->classIcon->set_sprite((*icons->shipTypeIcons)[data->typeId]);
            const Ref<Game::PlayerRecord> owner = (*app->players)[data->owner];
            entry->teamIcon->set_sprite((*icons->teamIcons)[owner->faction]);
            const Color c = owner->colour;
            object->GetComponent<UI::Image>()->set_color(Color(c.r - 0.6f, c.g, c.b - 0.5f, c.a));
            object->get_transform()
                ->Find("Health"_s)
                ->GetComponent<UI::Image>()
                ->set_fillAmount(data->GetHealthFraction());
            entry->Fold(false);
            made.push_back(object);
        }
        QuellinEngine::Canvas::ForceUpdateCanvases();
        state.PauseTiming();
        ClearList(&made);
        state.ResumeTiming();
    }
    Scene::entryPrefab->SetActive(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainInstantiateEntries24);

void BuildOnce()
{
    EnsureScene();
    if (Scene::hud->unitEntries->get_Count() == 0)
    {
        Scene::entryPrefab->SetActive(true);
        Scene::hud->BuildUnitList();
        Scene::entryPrefab->SetActive(false);
        QuellinEngine::Canvas::ForceUpdateCanvases();
    }
}

// The turn passes between two units every iteration, so that two entries change colour and the
// canvas update has their graphics to rebuild.
void BM_RefreshUnitList24(benchmark::State& state)
{
    BuildOnce();
    Ref<BattleManager> manager = Scene::manager;
    const Ref<GameObject> turns[2] = {manager->units->get_Item(3), manager->units->get_Item(4)};
    int64_t turn = 0;
    for (auto _ : state)
    {
        manager->activeUnit = turns[++turn & 1];
        Scene::hud->RefreshUnitList();
        QuellinEngine::Canvas::ForceUpdateCanvases();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefreshUnitList24);

// The same 48 colours of the same two turns, set on references held from the start: each entry's
// background and name.
void BM_PlainSetColours48(benchmark::State& state)
{
    BuildOnce();
    Ref<BattleManager> manager = Scene::manager;
    const Ref<GameObject> turns[2] = {manager->units->get_Item(3), manager->units->get_Item(4)};
    std::vector<Ref<UI::Graphic>> backgrounds, names;
    for (int32_t i = 0; i < Scene::hud->unitEntries->get_Count(); ++i)
    {
        Ref<Transform> t = (*Scene::hud->unitEntries)[i]->get_transform();
        backgrounds.push_back(t->Find("Background"_s)->GetComponent<UI::Graphic>());
        names.push_back(t->Find("Name"_s)->GetComponent<UI::Graphic>());
    }
    // Each turn's colours as the list gives them.
    std::vector<Color> backgroundColours[2], nameColours[2];
    for (int k = 0; k < 2; ++k)
    {
        manager->activeUnit = turns[k];
        Scene::hud->RefreshUnitList();
        for (size_t i = 0; i < backgrounds.size(); ++i)
        {
            backgroundColours[k].push_back(backgrounds[i]->get_color());
            nameColours[k].push_back(names[i]->get_color());
        }
    }
    QuellinEngine::Canvas::ForceUpdateCanvases();
    int64_t turn = 0;
    for (auto _ : state)
    {
        const int k = int(++turn & 1);
        for (size_t i = 0; i < backgrounds.size(); ++i)
        {
            backgrounds[i]->set_color(backgroundColours[k][i]);
            names[i]->set_color(nameColours[k][i]);
        }
        QuellinEngine::Canvas::ForceUpdateCanvases();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSetColours48);

constexpr int kGuns = 6;
constexpr int kHangars = 2;

struct Carrier
{
    static inline Ref<Game::BattleUnit> unit;
    static inline Ref<scriptrt::Array<Ref<Game::WeaponBase>>> weapons;
    static inline Ref<GameObject> buttonPrefab;
};

// A weapon button as the HUD's prefab has it: the arcs, the kind's icon and the shots badge.
Ref<GameObject> MakeButtonPrefab()
{
    Ref<GameObject> button = NewObject("WeaponButton", nullptr);
    button->AddComponent<QuellinEngine::CanvasRenderer>();
    button->AddComponent<UI::Image>();
    Ref<Game::TurretSlotIcon> icon = button->AddComponent<Game::TurretSlotIcon>();
    Ref<Transform> t = button->get_transform();
    icon->arcIndicator = NewGraphic<UI::Image>("Arc", t)->get_gameObject();
    icon->beamArcIndicator = NewGraphic<UI::Image>("BeamArc", t)->get_gameObject();
    icon->iconImage = NewGraphic<UI::Image>("Icon", t);
    icon->shotsBadge = NewGraphic<UI::Image>("Badge", t)->get_gameObject();
    icon->shotsText = NewGraphic<UI::Text>("Shots", icon->shotsBadge->get_transform());
    button->SetActive(false);
    return button;
}

// The carrier selected on the local turn and the HUD's weapon and launcher references.
void EnsureCarrier()
{
    EnsureScene();
    static const bool made = [] {
        Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
        // The first-time hints have been seen.
        state->hintShown4 = state->hintShown5 = state->hintShown6 = state->hintShown7 = 10;
        Ref<Game::IconLibrary> icons = Game::IconLibrary::get_Instance();
        icons->weaponKindIcons = Sprites(16);
        icons->aircraftIcons = Sprites(5);
        Ref<GameObject> ship = GameObject::New("Carrier"_s);
        Ref<Game::BattleUnit> unit = ship->AddComponent<Game::BattleUnit>();
        unit->data = Game::ShipData::New();
        unit->data->kind = Game::ShipData::kShip;
        unit->data->maxAircraftLaunches = 1;
        unit->weapons = scriptrt::Array<Ref<Game::Turret>>::New(kGuns);
        Carrier::weapons = scriptrt::Array<Ref<Game::WeaponBase>>::New(kGuns);
        for (int i = 0; i < kGuns; ++i)
        {
            Ref<GameObject> mount = GameObject::New("Gun"_s);
            mount->get_transform()->SetParent(ship->get_transform(), false);
            Ref<Game::Turret> gun = mount->AddComponent<Game::Turret>();
            gun->data = Game::WeaponData::New();
            gun->data->kind = 1 + i % 4;
            gun->data->condition = i == 5 ? Game::WeaponData::kDestroyed : Game::WeaponData::kIntact;
            gun->data->mountAngle = (i % 3) * 90;
            gun->data->slotPosition = QuellinEngine::Vector2{0, 20.0f * float(i) - 50};
            gun->shotsLeft = 2;
            (*unit->weapons)[i] = gun;
            (*Carrier::weapons)[i] = gun;
        }
        unit->aircraftLaunchers = scriptrt::Array<Ref<Game::AircraftLauncher>>::New(kHangars);
        for (int i = 0; i < kHangars; ++i)
        {
            Ref<GameObject> mount = GameObject::New("Hangar"_s);
            mount->get_transform()->SetParent(ship->get_transform(), false);
            Ref<Game::AircraftLauncher> hangar = mount->AddComponent<Game::AircraftLauncher>();
            Ref<Game::AircraftData> data = Game::AircraftData::New();
            data->kind = 3 + i;
            data->condition = Game::WeaponData::kIntact;
            data->health = data->maxHealth = 80;
            data->bombDamage = 160;
            data->dropCount = 2;
            data->attackRadius = 300;
            hangar->data = data;
            (*unit->aircraftLaunchers)[i] = hangar;
        }
        Carrier::unit = unit;
        Scene::manager->interactive = true;
        Scene::manager->SetSelectedObject(ship);

        Ref<BattleHudController> hud = Scene::hud;
        hud->weaponButtons = System::Collections::Generic::List<Ref<GameObject>>::New();
        Ref<GameObject> canvas = Scene::grid->get_root()->get_gameObject();
        Ref<GameObject> marker = NewObject("WeaponMarker", canvas->get_transform());
        hud->weaponsContainer = NewObject("Weapons", marker->get_transform())->get_transform();
        Carrier::buttonPrefab = MakeButtonPrefab();
        hud->weaponButtonPrefab = Carrier::buttonPrefab;
        hud->secondaryButtonPrefab = Carrier::buttonPrefab;
        hud->specialObjectPanel = NewObject("SpecialObject", canvas->get_transform());
        hud->specialSubA = NewObject("Strike", hud->specialObjectPanel->get_transform());
        hud->specialSubB = NewObject("Patrol", hud->specialObjectPanel->get_transform());
        hud->specialPanel = NewObject("SpecialPanel", canvas->get_transform());
        Ref<Transform> panel = hud->specialPanel->get_transform();
        hud->specialKindText = NewGraphic<UI::Text>("Kind", panel);
        hud->specialStateText = NewGraphic<UI::Text>("State", panel);
        hud->specialValueText1 = NewGraphic<UI::Text>("Strength", panel);
        hud->specialValueText2 = NewGraphic<UI::Text>("Damage", panel);
        hud->specialValueText3 = NewGraphic<UI::Text>("Drops", panel);
        hud->specialValueText4 = NewGraphic<UI::Text>("Radius", panel);
        return true;
    }();
    benchmark::DoNotOptimize(made);
}

// The buttons a run left: gone at the end of a frame, as the HUD's clearing leaves them.
void EndFrame(std::vector<Ref<GameObject>>* plain)
{
    if (plain != nullptr)
    {
        for (Ref<GameObject>& object : *plain)
            QuellinEngine::Object::Destroy(object);
        plain->clear();
    }
    Scene::world->Frame(0.02);
}

void BM_ShowWeaponsAndLauncherPanel(benchmark::State& state)
{
    EnsureCarrier();
    Carrier::buttonPrefab->SetActive(true);
    Ref<BattleHudController> hud = Scene::hud;
    Ref<GameObject> hangar = (*Carrier::unit->aircraftLaunchers)[0]->get_gameObject();
    for (auto _ : state)
    {
        hud->ShowWeaponButtons(Carrier::weapons);
        hud->ShowSecondaryButtons(Carrier::unit->aircraftLaunchers, 1);
        hud->ShowSpecialObjectInfo(hangar);
        QuellinEngine::Canvas::ForceUpdateCanvases();
        state.PauseTiming();
        EndFrame(nullptr);
        state.ResumeTiming();
    }
    Carrier::buttonPrefab->SetActive(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowWeaponsAndLauncherPanel);

// The same eight buttons instantiated under the same container with their icons set, and the
// launcher panel's six texts, plainly.
void BM_PlainInstantiateButtons8(benchmark::State& state)
{
    EnsureCarrier();
    Carrier::buttonPrefab->SetActive(true);
    Ref<BattleHudController> hud = Scene::hud;
    Ref<Game::IconLibrary> icons = Game::IconLibrary::get_Instance();
    std::vector<Ref<QuellinEngine::Sprite>> sprites;
    for (int i = 0; i < kGuns + kHangars; ++i)
        sprites.push_back(i < kGuns ? (*icons->weaponKindIcons)[1 + i % 4] : (*icons->aircraftIcons)[3 + i - kGuns]);
    const Ref<String> texts[6] = {"Dive bombers"_s, "Ready"_s, "80"_s, "160"_s, "2"_s, "300"_s};
    const Ref<UI::Text> fields[6] = {hud->specialKindText,   hud->specialStateText,  hud->specialValueText1,
                                     hud->specialValueText2, hud->specialValueText3, hud->specialValueText4};
    std::vector<Ref<GameObject>> made;
    for (auto _ : state)
    {
        for (int i = 0; i < kGuns + kHangars; ++i)
        {
            Ref<GameObject> button =
                scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(Carrier::buttonPrefab));
            button->get_transform()->SetParent(hud->weaponsContainer, false);
            button->GetComponent<Game::TurretSlotIcon>()->iconImage->set_sprite(sprites[size_t(i)]);
            made.push_back(button);
        }
        hud->specialObjectPanel->SetActive(true);
        hud->specialPanel->SetActive(true);
        for (int i = 0; i < 6; ++i)
            fields[i]->set_text(texts[i]);
        QuellinEngine::Canvas::ForceUpdateCanvases();
        state.PauseTiming();
        EndFrame(&made);
        state.ResumeTiming();
    }
    Carrier::buttonPrefab->SetActive(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainInstantiateButtons8);
} // namespace
