// The campaign computer's choice of a target: ChooseTargetTerritory around a source with eight
// neighbours (each neighbour joined to the next, so the second ring adds nothing new), every
// candidate scored with its random terms, against the same candidate walk and the same scores
// computed plainly over std::vector records of owner, port flag, income, bonus, extras, unit
// count and neighbour indices, drawing the same random numbers.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/ComputerOpponent/Campaign/CampaignAiController.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Random.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::AppBootstrap;
using Game::ShipData;
using QuellinEngine::GameObject;
using QuellinEngine::Random;
using scriptrt::Ref;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

constexpr int kTerritories = 9; // the source 0 and its eight neighbours

std::string Table()
{
    std::string t = "id,owner,income,transports,neighbours,port,slots0,slots1,slots2,defences,name,scene,second\n";
    t += "0,1,40,0,1;2;3;4;5;6;7;8,1,,,,3,Source,OpenSea,\n";
    for (int i = 1; i < kTerritories; ++i)
    {
        const int before = i == 1 ? 8 : i - 1, after = i == 8 ? 1 : i + 1;
        t += std::to_string(i) + "," + (i % 3 == 0 ? "1" : "0") + "," + std::to_string(20 + 5 * i) + ",0,0;" +
             std::to_string(before) + ";" + std::to_string(after) + "," + (i % 2 == 0 ? "1" : "0") + ",,,," +
             (i % 4 == 0 ? "3;5" : "") + ",Territory " + std::to_string(i) + ",OpenSea,\n";
    }
    return t;
}

struct Scene
{
    static inline Ref<Game::CampaignMapController> map;
    static inline Ref<Game::CampaignAiController> ai;
    static inline VirtualFrameWorld* world = nullptr;
};

Ref<GameObject> Child(const Ref<GameObject>& parent, const char* name)
{
    Ref<GameObject> o = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        o->get_transform()->SetParent(parent->get_transform(), false);
    return o;
}

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-campaignai");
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
        Ref<Game::MainSceneController> screen = screenObject->AddComponent<Game::MainSceneController>();
        screen->territoryLabelPrefab = label;
        screen->labelRoot = Child(nullptr, "Labels")->get_transform();
        screenObject->SetActive(true);
        Ref<GameObject> layout = Child(prefabs, "Layout");
        for (int i = 0; i < kTerritories; ++i)
            Child(layout, ("Territory" + std::to_string(i)).c_str())->AddComponent<Game::Territory>()->id = i;
        Ref<GameObject> holder = GameObject::New("Map"_s);
        holder->SetActive(false);
        Scene::map = holder->AddComponent<Game::CampaignMapController>();
        Scene::map->mapIndex = 1;
        Scene::map->territoryLayouts = scriptrt::Array<Ref<GameObject>>::New(4);
        (*Scene::map->territoryLayouts)[1] = layout;
        holder->SetActive(true);
        Scene::world->Frame(0.02);
        // Ships: the source holds three, every neighbour some (none in every third).
        for (int i = 0; i < kTerritories; ++i)
        {
            Ref<Game::Territory> t = Scene::map->mapTerritories->get_Item(i);
            t->ships->Clear();
            const int count = i == 0 ? 3 : (i % 3 == 2 ? 0 : i % 4 + 1);
            for (int k = 0; k < count; ++k)
            {
                Ref<ShipData> ship = ShipData::New();
                ship->kind = ShipData::kShip;
                ship->typeId = k == 0 && i == 0 ? 7 : 2;
                ship->owner = t->data->owner;
                ship->scoreValue = 160;
                t->ships->Add(ship);
            }
        }
        state->currentPlayerIndex = 1;
        state->stepCounter = 0;
        state->players->get_Item(1)->scoutPoints = 0;
        Scene::ai = GameObject::New("Opponent"_s)->AddComponent<Game::CampaignAiController>();
        return true;
    }();
    (void)started;
}

// ---- The plain form ----

struct Record
{
    int owner, income, bonus, transportsNeeded, units, transports, extras; // extras -1: none
    bool port;
    std::vector<int> neighbours;
};

std::vector<Record> Records()
{
    std::vector<Record> records;
    for (int i = 0; i < kTerritories; ++i)
    {
        Ref<Game::Territory> t = Scene::map->mapTerritories->get_Item(i);
        Record r{t->data->owner,
                 t->data->income,
                 t->data->bonusValue,
                 t->data->transportsNeeded,
                 t->ships->get_Count(),
                 0,
                 t->data->defenceKinds == nullptr ? -1 : t->data->defenceKinds->get_Length(),
                 t->data->hasPort,
                 {}};
        for (int k = 0; k < t->ships->get_Count(); ++k)
            r.transports += t->ships->get_Item(k)->typeId == 7;
        for (int k = 0; t->data->neighbours != nullptr && k < t->data->neighbours->get_Length(); ++k)
            r.neighbours.push_back((*t->data->neighbours)[k]);
        records.push_back(r);
    }
    return records;
}

int PlainScore(const std::vector<Record>& all, int t, int source, int me, int enemyBonus)
{
    const Record& d = all[t];
    const int r = Random::Range(-10, 10);
    int score;
    if (d.owner == me)
    {
        score = d.income + r + (d.port ? 15 : 0);
        const int n = d.units;
        if (t != source)
            score += n == 0 ? 15 : n <= 2 ? 5 : n <= 4 ? -20 : n <= 9 ? -30 : -50;
        else
            score += n <= 2 ? 0 : n <= 5 ? -5 : n <= 9 ? -10 : -20;
        int enemyUnits = 0;
        bool allMine = true;
        for (int nb : d.neighbours)
            if (all[nb].owner != me)
            {
                allMine = false;
                enemyUnits += all[nb].units;
            }
        if (allMine)
            score += (d.bonus > 0 ? d.bonus / 3 : 0) - 15 - (d.port ? 0 : 15);
        else
            score += 5 * enemyUnits + std::max(d.bonus, 0) + 40 - (d.port ? 0 : 20);
    }
    else
    {
        score = d.income + r + enemyBonus + 20 + 3 * d.units;
        if (d.units == 0)
            score += Random::Range(0, 80);
        if (d.port)
            score += 20;
    }
    score += d.extras < 0 ? -10 : d.extras >= 5 ? 15 : d.extras >= 1 ? 10 : 0;
    return score;
}

void BM_ChooseTargetTerritory8(benchmark::State& state)
{
    EnsureScene();
    Random::set_seed(1);
    for (auto _ : state)
    {
        Scene::ai->ChooseTargetTerritory();
        benchmark::DoNotOptimize(Scene::ai->chosenTerritoryId);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChooseTargetTerritory8);

void BM_PlainTargetScores8(benchmark::State& state)
{
    EnsureScene();
    const std::vector<Record> all = Records();
    const int me = 1, source = 0, enemyBonus = AppBootstrap::get_Instance()->computerBonus;
    Random::set_seed(1);
    std::vector<int> candidates, scores, ids;
    for (auto _ : state)
    {
        candidates.assign(1, source);
        scores.assign(1, 0);
        ids.assign(1, source);
        const int transports = all[source].transports;
        auto consider = [&](int d, int id) {
            if (std::find(candidates.begin(), candidates.end(), d) != candidates.end())
                return false;
            const int need = all[d].transportsNeeded;
            if (need != 0 && (need < 1 || need > transports))
                return false;
            candidates.push_back(d);
            scores.push_back(PlainScore(all, d, source, me, enemyBonus));
            ids.push_back(id);
            return true;
        };
        for (int d : all[source].neighbours)
            if (consider(d, d))
                for (int e : all[d].neighbours)
                    consider(e, d);
        int best = 0, bestScore = 0;
        for (size_t i = 0; i < candidates.size(); ++i)
            if (scores[i] > bestScore)
            {
                bestScore = scores[i];
                best = int(i);
            }
        const bool direct = std::find(all[source].neighbours.begin(), all[source].neighbours.end(), candidates[best]) !=
                            all[source].neighbours.end();
        benchmark::DoNotOptimize(direct ? candidates[best] : ids[best]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainTargetScores8);
} // namespace
