// The battle HUD's unit list. BuildUnitList for 24 units (an entry instantiated per unit, its
// texts, icons, colours and health fill set, sorted by initiative, the list folded), against
// instantiating the same entry prefab 24 times and setting the same texts, sprites, colours and
// fills plainly; RefreshUnitList over the 24 entries (each entry's two children, found once and
// held, recoloured by the unit's turn state, the turn passing between two units), against setting
// the same 48 colours on held references.
// Each is followed by the same canvas update of the overlay canvas the list lies on.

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
#include "Game/BattleUnits/Hud/HudPieces.h"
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
} // namespace
