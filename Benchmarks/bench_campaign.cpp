// The campaign map's two heaviest steps on a 28-territory map with 120 ships.
//
// EndTurn: repairs in the ports, the next player's income and scout points, the turn message to
// every territory, the top bar, the next-turn window and the save (the slot record filled and
// every slot written), against the same repairs and income sums in a plain loop with the same 28
// BroadcastMessage calls and one FillFromGame and SaveAll.
//
// Start of a resumed campaign: the layout instantiated, each territory's data taken, its ship list
// rebuilt from allShips, its defences made, its tint and its label, against instantiating the same
// layout and labels and filling the lists with a plain scan of allShips.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/BattleFlow/SaveGameRecord.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::AppBootstrap;
using Game::ShipData;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

constexpr int kTerritories = 28;
constexpr int kShips = 120;

std::string Table()
{
    std::string t = "id,owner,income,transports,neighbours,port,slots0,slots1,slots2,defences,name,scene,second\n";
    for (int i = 0; i < kTerritories; ++i)
    {
        std::string neighbours =
            std::to_string((i + kTerritories - 1) % kTerritories) + ";" + std::to_string((i + 1) % kTerritories);
        t += std::to_string(i) + "," + (i < kTerritories / 2 ? "0" : "1") + "," + std::to_string(20 + i) + ",1," +
             neighbours + "," + (i % 3 == 0 ? "1" : "0") + ",,,," + (i % 4 == 0 ? "3;5" : "") + ",Territory " +
             std::to_string(i) + ",OpenSea,\n";
    }
    return t;
}

struct Scene
{
    static inline Ref<Game::CampaignMapController> map;
    static inline Ref<Game::MainSceneController> screen;
    static inline Ref<GameObject> layout;
    static inline Ref<Game::SaveGameRecord> save;
    static inline VirtualFrameWorld* world = nullptr;
};

Ref<GameObject> Child(const Ref<GameObject>& parent, const char* name)
{
    Ref<GameObject> o = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        o->get_transform()->SetParent(parent->get_transform(), false);
    return o;
}

Ref<Game::CampaignMapController> NewMap()
{
    Ref<GameObject> holder = GameObject::New("Map"_s);
    holder->SetActive(false);
    Ref<Game::CampaignMapController> map = holder->AddComponent<Game::CampaignMapController>();
    map->mapIndex = 1;
    map->territoryLayouts = scriptrt::Array<Ref<GameObject>>::New(4);
    (*map->territoryLayouts)[1] = Scene::layout;
    return map;
}

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-campaign");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        Ref<AppBootstrap> state = AppBootstrap::get_Instance();
        state->difficulty = 1;
        state->campaignMapIndex = 1;
        state->territories = nullptr;
        state->allShips = List<Ref<ShipData>>::New();
        Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
        factory->territoryTables = scriptrt::Array<Ref<String>>::New(4);
        (*factory->territoryTables)[1] = String::FromUTF8(Table());
        Ref<GameObject> prefabs = Child(nullptr, "Prefabs");
        prefabs->SetActive(false);
        Ref<GameObject> label = Child(prefabs, "Label");
        label->AddComponent<Game::UnitInfoPanel>();
        for (const char* name : {"Name", "Flag", "Id", "Ships"})
            Child(label, name)->AddComponent<QuellinEngine::UI::Text>();
        Ref<GameObject> screenObject = Child(nullptr, "Screen");
        screenObject->SetActive(false);
        Scene::screen = screenObject->AddComponent<Game::MainSceneController>();
        Scene::screen->territoryLabelPrefab = label;
        Scene::screen->labelRoot = Child(nullptr, "Labels")->get_transform();
        Scene::screen->nextTurnWindow = Child(nullptr, "NextTurn");
        Scene::screen->nextTurnText =
            Child(Scene::screen->nextTurnWindow, "Text")->AddComponent<QuellinEngine::UI::Text>();
        Scene::screen->moneyText = Child(nullptr, "Money")->AddComponent<QuellinEngine::UI::Text>();
        Scene::screen->scoutPointsText = Child(nullptr, "Scouts")->AddComponent<QuellinEngine::UI::Text>();
        Scene::screen->messageWindow = Child(nullptr, "Message");
        Scene::screen->messageText =
            Child(Scene::screen->messageWindow, "Text")->AddComponent<QuellinEngine::UI::Text>();
        screenObject->SetActive(true);
        Scene::layout = Child(prefabs, "Layout");
        for (int i = 0; i < kTerritories; ++i)
            Child(Scene::layout, ("Territory" + std::to_string(i)).c_str())->AddComponent<Game::Territory>()->id = i;
        Scene::map = NewMap();
        Scene::map->get_gameObject()->SetActive(true);
        Scene::world->Frame();
        for (int i = 0; i < kShips; ++i)
        {
            Ref<ShipData> ship = ShipData::New();
            ship->kind = ShipData::kShip;
            ship->typeId = 1 + i % 7;
            ship->name = String::FromUTF8("Ship " + std::to_string(i));
            ship->maxHealth = ship->health = 100;
            ship->location = i % kTerritories;
            ship->owner = ship->location < kTerritories / 2 ? 0 : 1;
            Scene::map->mapTerritories->get_Item(ship->location)->ships->Add(ship);
            state->allShips->Add(ship);
        }
        GameObject::New("SaveSlots"_s)->AddComponent<Game::SaveSlotService>();
        Scene::save = Game::SaveGameRecord::Empty(0);
        return true;
    }();
    (void)started;
}

// A tenth of the ships lose some hit points, so every turn has repairs to make.
void DamageSome()
{
    Ref<List<Ref<ShipData>>> ships = AppBootstrap::get_Instance()->allShips;
    for (int i = 0; i < ships->get_Count(); i += 10)
        ships->get_Item(i)->health = 60;
}

void BM_CampaignEndTurn28(benchmark::State& state)
{
    EnsureScene();
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    central->currentSave = Scene::save;
    for (auto _ : state)
    {
        DamageSome();
        Scene::map->EndTurn();
    }
    central->currentSave = nullptr;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CampaignEndTurn28)->Unit(benchmark::kMicrosecond);

void BM_PlainEndTurn28(benchmark::State& state)
{
    EnsureScene();
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    central->currentSave = Scene::save;
    int32_t player = 0;
    int64_t money = 0;
    for (auto _ : state)
    {
        DamageSome();
        int32_t repaired = 0, income = central->baseIncome;
        for (int32_t i = 0; i < kTerritories; ++i)
        {
            Ref<Game::Territory> t = Scene::map->mapTerritories->get_Item(i);
            if (t->data->hasPort && t->data->owner == player)
                for (int32_t s = 0; s < t->ships->get_Count(); ++s)
                    if (Ref<ShipData> ship = t->ships->get_Item(s); ship->health < ship->maxHealth)
                    {
                        ship->health = ship->maxHealth;
                        ++repaired;
                    }
        }
        player = 1 - player;
        for (int32_t i = 0; i < kTerritories; ++i)
        {
            Ref<Game::Territory> t = Scene::map->mapTerritories->get_Item(i);
            if (t->data->owner == player)
                income += t->data->income;
            t->BroadcastMessage("OnCampaignTurn"_s, nullptr, QuellinEngine::SendMessageOptions::DontRequireReceiver);
        }
        money += income + repaired;
        Scene::save->FillFromGame();
        Game::SaveGameHelper::InvokeSaveService();
    }
    central->currentSave = nullptr;
    benchmark::DoNotOptimize(money);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainEndTurn28)->Unit(benchmark::kMicrosecond);

// The objects a start made: the layout's copy and the labels.
void ClearStart(const Ref<GameObject>& keep)
{
    Ref<List<Ref<GameObject>>> labels = Scene::screen->territoryLabels;
    for (int32_t i = 0; i < labels->get_Count(); ++i)
        QuellinEngine::Object::DestroyImmediate(labels->get_Item(i));
    labels->Clear();
    if (keep != nullptr)
        QuellinEngine::Object::DestroyImmediate(keep);
}

void BM_CampaignResumeStart28(benchmark::State& state)
{
    EnsureScene();
    Ref<GameObject> made;
    for (auto _ : state)
    {
        state.PauseTiming();
        ClearStart(made);
        Ref<Game::CampaignMapController> map = NewMap();
        state.ResumeTiming();
        map->Start();
        state.PauseTiming();
        made = map->mapTerritories->get_Item(0)->get_transform()->get_parent()->get_gameObject();
        QuellinEngine::Object::DestroyImmediate(map->get_gameObject());
        state.ResumeTiming();
    }
    ClearStart(made);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CampaignResumeStart28)->Unit(benchmark::kMicrosecond);

void BM_PlainResumeStart28(benchmark::State& state)
{
    EnsureScene();
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    Ref<GameObject> made;
    for (auto _ : state)
    {
        state.PauseTiming();
        ClearStart(made);
        state.ResumeTiming();
        made = QuellinEngine::Object::Instantiate<GameObject>(Scene::layout);
        made->SetActive(true);
        auto found =
            made->get_transform()->GetComponentsInChildren(QuellinEngine::TypeObjectOf<Game::Territory>(), true);
        for (int32_t i = 0; i < found->get_Length(); ++i)
        {
            Ref<Game::Territory> t = scriptrt::Cast<Game::Territory>((*found)[i]);
            t->data = (*central->territories)[t->id];
            t->ships = List<Ref<ShipData>>::New();
            for (int32_t s = 0; s < central->allShips->get_Count(); ++s)
                if (Ref<ShipData> ship = central->allShips->get_Item(s); ship->location == t->id)
                    t->ships->Add(ship);
            Ref<GameObject> label = QuellinEngine::Object::Instantiate<GameObject>(Scene::screen->territoryLabelPrefab);
            label->get_transform()->SetParent(Scene::screen->labelRoot, false);
            label->GetComponent<Game::UnitInfoPanel>()->Bind(t);
            Scene::screen->territoryLabels->Add(label);
        }
    }
    ClearStart(made);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainResumeStart28)->Unit(benchmark::kMicrosecond);
} // namespace
