// The campaign computer's choice of a target: ChooseTargetTerritory around a source with eight
// neighbours (each neighbour joined to the next, so the second ring adds nothing new), every
// candidate scored with its random terms, against the same candidate walk and the same scores
// computed plainly over std::vector records of owner, port flag, income, bonus, extras, unit
// count and neighbour indices, drawing the same random numbers.
//
// One whole computer turn: the planner's Step from state 0 to the finish on a 29-territory map with
// 60 ships (the node graph rebuilt, the purchases, DecideTurn for every candidate, each move handed
// to the map, which applies it at once: no campaign player waits for a window or loads a battle),
// against the same rules evaluated plainly over std::vector records of owner, port flag,
// neighbour indices and ship costs read from the same territory objects. The plain turn makes its
// bought ships through the same factory and stores the saved-up type in the same preference, so
// both draw the same random numbers; before anything is measured both play the turn once from the
// same state and must print the same purchases, moves and attacks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/ComputerOpponent/Campaign/AiTurnPlanner.h"
#include "Game/ComputerOpponent/Campaign/CampaignAiController.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/LogRecorder.h"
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
    // The map standing in the scene: 0 none, 1 the target choice's, 2 the whole turn's.
    static inline int built = 0;
};

// The engine once; the other benchmark's map goes, as a scene load would take it.
bool StartScene(int kind)
{
    if (Scene::built == kind)
        return false;
    if (Scene::world == nullptr)
    {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-campaignai");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
    }
    else
    {
        ReplaceSceneAsSingleLoad();
        Scene::map = nullptr;
        Scene::ai = nullptr;
        Game::CampaignAiController::S().Instance = nullptr;
    }
    Scene::built = kind;
    return true;
}

Ref<GameObject> Child(const Ref<GameObject>& parent, const char* name)
{
    Ref<GameObject> o = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        o->get_transform()->SetParent(parent->get_transform(), false);
    return o;
}

// A campaign map of `territories` territories from `table` as map `mapIndex`, with the screen's
// labels, on the computer's turn's difficulty, its first frame run.
void BuildMapScene(int32_t mapIndex, const std::string& table, int territories)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->difficulty = 1;
    state->campaignMapIndex = mapIndex;
    state->territories = nullptr;
    state->allShips = List<Ref<ShipData>>::New();
    Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
    factory->territoryTables = scriptrt::Array<Ref<String>>::New(4);
    (*factory->territoryTables)[mapIndex] = String::FromUTF8(table);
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
    for (int i = 0; i < territories; ++i)
        Child(layout, ("Territory" + std::to_string(i)).c_str())->AddComponent<Game::Territory>()->id = i;
    Ref<GameObject> holder = GameObject::New("Map"_s);
    holder->SetActive(false);
    Scene::map = holder->AddComponent<Game::CampaignMapController>();
    Scene::map->mapIndex = mapIndex;
    Scene::map->territoryLayouts = scriptrt::Array<Ref<GameObject>>::New(4);
    (*Scene::map->territoryLayouts)[mapIndex] = layout;
    holder->SetActive(true);
    Scene::world->Frame(0.02);
}

void EnsureScene()
{
    if (StartScene(1))
    {
        BuildMapScene(1, Table(), kTerritories);
        Ref<AppBootstrap> state = AppBootstrap::get_Instance();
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
    }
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

// ---- One whole computer turn ----
//
// The turn's map: 29 territories on a grid five wide (neighbours left, right, above and below),
// the human's 0-13 and the computer's 14-28, a port on every fourth, one transport needed for
// every third, batteries and minefields on every fifth; 60 ships of every type, some damaged.

constexpr int kTurnTerritories = 29;
constexpr int kTurnShips = 60;
constexpr int kTurnMap = 2;
constexpr int32_t kShipValues[] = {0, 100, 160, 300, 80, 240, 120, 60};

std::string TurnTable()
{
    std::string t = "id,owner,income,transports,neighbours,port,slots0,slots1,slots2,defences,name,scene,second\n";
    for (int i = 0; i < kTurnTerritories; ++i)
    {
        std::string neighbours;
        auto add = [&](int n) { neighbours += (neighbours.empty() ? "" : ";") + std::to_string(n); };
        if (i % 5 > 0)
            add(i - 1);
        if (i % 5 < 4 && i + 1 < kTurnTerritories)
            add(i + 1);
        if (i >= 5)
            add(i - 5);
        if (i + 5 < kTurnTerritories)
            add(i + 5);
        t += std::to_string(i) + "," + (i < 14 ? "0" : "1") + "," + std::to_string(20 + 3 * i) + "," +
             (i % 3 == 0 ? "1" : "0") + "," + neighbours + "," + (i % 4 == 1 ? "1" : "0") + ",,,," +
             (i % 5 == 2 ? "3;5" : "") + ",Territory " + std::to_string(i) + ",OpenSea,\n";
    }
    return t;
}

// What a turn changes, put back before each measured turn: owners, ship lists and flags, the
// transport requests and purchase counts, the players' money and battle lists, the attack count,
// the names handed out, the saved-up type and the random numbers.
struct TurnStart
{
    static inline Ref<List<Ref<List<Ref<ShipData>>>>> ships; // per territory of mapTerritories
    static inline Ref<List<Ref<ShipData>>> allShips;
    static inline Ref<List<int32_t>> owners;
    static inline Ref<List<int32_t>> health;
    static inline Ref<Game::AiTurnPlanner> planner;
    // The computer's money at the start of the turn: 900 buys several ships, 0 none.
    static inline int32_t money = 900;
};

void RestoreTurnStart()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<List<Ref<Game::Territory>>> territories = Scene::map->mapTerritories;
    for (int32_t i = 0; i < territories->get_Count(); ++i)
    {
        Ref<Game::Territory> t = territories->get_Item(i);
        t->data->owner = TurnStart::owners->get_Item(i);
        for (int32_t d = 0; d < t->defences->get_Count(); ++d)
            t->defences->get_Item(d)->owner = t->data->owner;
        t->data->transportRequests = 0;
        t->data->purchaseCount = 0;
        t->ships->Clear();
        t->ships->AddRange(TurnStart::ships->get_Item(i));
    }
    state->allShips->Clear();
    state->allShips->AddRange(TurnStart::allShips);
    for (int32_t i = 0; i < TurnStart::allShips->get_Count(); ++i)
    {
        Ref<ShipData> ship = TurnStart::allShips->get_Item(i);
        ship->movedThisTurn = false;
        ship->health = TurnStart::health->get_Item(i);
    }
    for (int32_t p = 0; p < 2; ++p)
    {
        Ref<Game::PlayerRecord> player = state->players->get_Item(p);
        player->money = p == 1 ? TurnStart::money : 400;
        player->battleShips = List<Ref<ShipData>>::New();
        player->inBattle = player->attacker = false;
    }
    state->currentPlayerIndex = 1;
    state->sceneCounter = 0;
    Scene::map->selectedShips->Clear();
    Scene::map->orderMode = 0;
    Scene::map->isGameOver = false;
    Game::ShipFactory::get_Instance()->usedNames->Clear();
    QuellinEngine::PlayerPrefs::DeleteKey(Game::AiTurnPlanner::PendingTypeKey());
    TurnStart::planner->pendingShipType = 0;
    TurnStart::planner->openingDone = false;
    Random::set_seed(11);
}

void EnsureTurnScene();

// The planner's turn as the controller steps it, one Step a frame from state 0 to the finish.
void GameTurn()
{
    Ref<Game::AiTurnPlanner> planner = TurnStart::planner;
    planner->BeginTurn();
    while (planner->state != 3)
        planner->Step();
    planner->Step();
}

// ---- The plain turn ----

struct PlainShip
{
    int32_t type, cost, uid;
    bool moved;
    float health;
};

struct PlainNode
{
    int32_t id, owner, need, requests, purchases, defence, shortfall;
    bool port;
    std::vector<int> neighbours; // indices, in node order
    std::vector<PlainShip> ships;
};

class PlainTurn
{
public:
    std::vector<std::string> lines; // the purchases, moves and attacks, as the map logs them

    void Play()
    {
        Read();
        if (Won())
            return;
        // The purchases.
        // (The opening purchase belongs to turn 0 alone; the measured turn is a later one.)
        if (std::any_of(g.begin(), g.end(), [&](const PlainNode& n) { return OwnPort(n); }))
        {
            for (int i = 0; i < int(g.size()); ++i)
                if (OwnPort(g[i]) && Warship(i) == 0 && g[i].defence + Warship(i) < Threat(i))
                    exposed.push_back(i);
            for (int i : exposed)
                Reinforce(i);
            BuyTransports();
            BuyAtFrontPort();
        }
        if (Won())
            return;
        std::vector<int> moving;
        for (int i = 0; i < int(g.size()); ++i)
            if (g[i].owner == kMe && (Available(i) > 0 || Transports(i) > 0))
                moving.push_back(i);
        std::vector<int> keys(g.size());
        for (int i : moving)
            keys[i] = Warship(i);
        std::stable_sort(moving.begin(), moving.end(), [&](int a, int b) { return keys[a] > keys[b]; });
        for (int i : moving)
            Decide(i);
    }

private:
    static constexpr int32_t kMe = 1, kTransport = 7;
    std::vector<PlainNode> g;
    std::vector<std::pair<int32_t, int32_t>> templates; // type, cost in the planner's order
    std::vector<int> exposed;
    int32_t money = 0, pending = 0, portCapacity = 0, maxShips = 0, minBudget = 0, difficulty = 0, turn = 0,
            faction = 0, attacks = 0, baseCost = 0, nextUid = 1000000;

    void Read()
    {
        Ref<AppBootstrap> state = AppBootstrap::get_Instance();
        auto found = QuellinEngine::Object::FindObjectsOfType<Game::Territory>();
        g.assign(size_t(found->get_Length()), PlainNode{});
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < found->get_Length(); ++i)
            ids.push_back((*found)[i]->data->id);
        for (int32_t i = 0; i < found->get_Length(); ++i)
        {
            Ref<Game::Territory> t = (*found)[i];
            PlainNode& n = g[i];
            n.id = t->data->id;
            n.owner = t->data->owner;
            n.need = t->data->transportsNeeded;
            n.requests = t->data->transportRequests;
            n.purchases = t->data->purchaseCount;
            n.port = t->data->hasPort;
            n.defence = 0;
            n.shortfall = 0;
            for (int32_t d = 0; t->defences != nullptr && d < t->defences->get_Count(); ++d)
                n.defence += t->defences->get_Item(d)->scoreValue;
            for (int32_t k = 0; k < int32_t(ids.size()); ++k)
                for (int32_t m = 0; t->data->neighbours != nullptr && m < t->data->neighbours->get_Length(); ++m)
                    if ((*t->data->neighbours)[m] == ids[k])
                    {
                        n.neighbours.push_back(k);
                        break;
                    }
            for (int32_t s = 0; s < t->ships->get_Count(); ++s)
            {
                Ref<ShipData> ship = t->ships->get_Item(s);
                n.ships.push_back(PlainShip{ship->typeId, ship->scoreValue, nextUid++, ship->movedThisTurn,
                                            ship->GetHealthFraction()});
            }
        }
        templates.clear();
        Ref<List<Ref<ShipData>>> made = Game::AiTurnPlanner::S().shipTemplates;
        for (int32_t i = 0; i < made->get_Count(); ++i)
            templates.emplace_back(made->get_Item(i)->typeId, made->get_Item(i)->scoreValue);
        baseCost = Template(1);
        money = state->players->get_Item(state->currentPlayerIndex)->money;
        faction = state->players->get_Item(state->currentPlayerIndex)->faction;
        portCapacity = state->portCapacity;
        maxShips = state->maxShipsPerTerritory;
        difficulty = state->difficulty;
        turn = state->turnNumber;
        attacks = state->sceneCounter;
        minBudget = Game::ShipFactory::get_Instance()->minPurchaseBudget;
        pending = QuellinEngine::PlayerPrefs::GetInt(Game::AiTurnPlanner::PendingTypeKey(), 0);
    }

    int32_t Template(int32_t type) const
    {
        for (const auto& t : templates)
            if (t.first == type)
                return t.second;
        return -1;
    }

    // ---- Strengths and tests ----
    bool Foreign(int i) const { return g[i].owner != kMe; }
    bool OwnPort(const PlainNode& n) const { return n.owner == kMe && n.port; }
    int32_t Warship(int i) const
    {
        int32_t sum = 0;
        for (const PlainShip& s : g[i].ships)
            if (s.type != kTransport)
                sum += s.cost;
        return sum;
    }
    int32_t Available(int i) const
    {
        int32_t sum = 0;
        for (const PlainShip& s : g[i].ships)
            if (s.type != kTransport && !s.moved)
                sum += s.cost;
        return sum;
    }
    int32_t Transports(int i) const
    {
        int32_t count = 0;
        for (const PlainShip& s : g[i].ships)
            count += s.type == kTransport;
        return count;
    }
    int32_t Threat(int i) const
    {
        int32_t sum = 0;
        for (int n : g[i].neighbours)
            if (Foreign(n))
                sum += Warship(n);
        return sum;
    }
    int32_t AroundExcept(int i, int except) const
    {
        int32_t sum = 0;
        for (int n : g[i].neighbours)
            if (Foreign(n) && n != except)
                sum += Warship(n);
        return sum;
    }
    int32_t Shortfall(int i)
    {
        PlainNode& n = g[i];
        if (n.shortfall != 0)
            return n.shortfall;
        if (n.owner != kMe)
            return 0;
        int needy = -1;
        for (int m : n.neighbours)
            if (Foreign(m) && g[m].need > 0)
            {
                needy = m;
                break;
            }
        if (needy < 0)
            return 0;
        const int32_t have = Transports(i);
        n.shortfall = g[needy].need >= have && Warship(i) > 0 ? g[needy].need - have : 0;
        return n.shortfall;
    }
    bool Won() const
    {
        return std::none_of(g.begin(), g.end(), [](const PlainNode& n) { return n.owner != kMe; });
    }

    // ---- Searches ----
    template<class P>
    int Nearest(int from, P p) const
    {
        if (p(from))
            return from;
        std::vector<char> seen(g.size(), 0);
        std::vector<int> queue{from};
        seen[from] = 1;
        for (size_t head = 0; head < queue.size(); ++head)
            for (int n : g[queue[head]].neighbours)
            {
                if (p(n))
                    return n;
                if (!seen[n])
                {
                    seen[n] = 1;
                    queue.push_back(n);
                }
            }
        return -1;
    }
    // The way from `from` to `to` without its start (the start reached again counts as a step);
    // false when `to` is out of reach.
    bool Way(int from, int to, std::vector<int>& way) const
    {
        std::vector<int> record(g.size(), -1), node, previous, steps;
        std::vector<int> queue{from}, queueRecord{-1};
        for (size_t head = 0; head < queue.size(); ++head)
        {
            const int at = queue[head], atRecord = queueRecord[head];
            const int atSteps = atRecord < 0 ? 0 : steps[atRecord];
            for (int n : g[at].neighbours)
            {
                if (const int r = record[n]; r >= 0)
                {
                    if (atSteps + 1 < steps[r])
                    {
                        previous[r] = atRecord;
                        steps[r] = atSteps + 1;
                    }
                    continue;
                }
                record[n] = int(node.size());
                node.push_back(n);
                previous.push_back(atRecord);
                steps.push_back(atSteps + 1);
                queue.push_back(n);
                queueRecord.push_back(record[n]);
            }
        }
        way.clear();
        if (to < 0 || record[to] < 0)
            return false;
        for (int r = record[to]; r >= 0; r = previous[r])
            way.insert(way.begin(), node[r]);
        return true;
    }
    int Distance(int from, bool (PlainTurn::*p)(int) const) const
    {
        if ((this->*p)(from))
            return 0;
        std::vector<char> seen(g.size(), 0);
        std::vector<int> queue{from};
        seen[from] = 1;
        for (size_t head = 0; head < queue.size(); ++head)
            for (int n : g[queue[head]].neighbours)
            {
                if ((this->*p)(n))
                    return int(head) + 1;
                if (!seen[n])
                {
                    seen[n] = 1;
                    queue.push_back(n);
                }
            }
        return -1;
    }
    std::vector<int> Within(int from, int count) const
    {
        std::vector<char> seen(g.size(), 0);
        std::vector<int> visited{from};
        seen[from] = 1;
        for (size_t head = 0; count >= 1 && head < visited.size() && int(head) < count; ++head)
            for (int n : g[visited[head]].neighbours)
                if (!seen[n])
                {
                    seen[n] = 1;
                    visited.push_back(n);
                }
        return visited;
    }
    int FrontDistance(int i) const { return Distance(i, &PlainTurn::Foreign); }

    // ---- Purchases ----
    void StorePending()
    {
        QuellinEngine::PlayerPrefs::SetInt(Game::AiTurnPlanner::PendingTypeKey(), pending);
        QuellinEngine::PlayerPrefs::Save();
    }
    void Buy(const std::vector<int32_t>& types, int at)
    {
        Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
        PlainNode& n = g[at];
        std::vector<PlainShip> bought;
        std::vector<char> captained;
        for (int32_t type : types)
        {
            Ref<ShipData> ship = factory->CreateShipData(type, false, faction);
            if (ship == nullptr || money < ship->scoreValue || n.purchases >= portCapacity)
                break;
            money -= ship->scoreValue;
            n.purchases += 1;
            bought.push_back(PlainShip{ship->typeId, ship->scoreValue, nextUid++, true, ship->GetHealthFraction()});
            captained.push_back(ship->extra != nullptr);
            char line[160];
            std::snprintf(line, sizeof line, "[campaign] computer buys type %d at %d for %d, money left %d",
                          ship->typeId, n.id, ship->scoreValue, money);
            lines.emplace_back(line);
        }
        bool transport = false;
        for (size_t k = 0; k < bought.size(); ++k)
        {
            if (!captained[k])
                Game::ShipFactory::NewCampaignCaptain(faction, 1);
            Random::Range(1, std::min(100, difficulty * 10 + turn / 2));
            transport = transport || bought[k].type == kTransport;
            n.ships.push_back(bought[k]);
        }
        if (transport)
            n.requests = 0;
    }
    void Reinforce(int i)
    {
        const int32_t budget = std::max(minBudget, Threat(i) - g[i].defence);
        std::vector<int32_t> types;
        for (const auto& t : templates)
            if (t.second < money && t.second <= budget && t.first != kTransport)
                types.push_back(t.first);
        if (types.empty())
            return;
        Buy({types[size_t(Random::Range(0, int32_t(types.size())))]}, i);
    }
    std::vector<int> Needy()
    {
        std::vector<int> list;
        for (int i = 0; i < int(g.size()); ++i)
            if (Shortfall(i) > 0)
                list.push_back(i);
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return g[a].requests > g[b].requests; });
        return list;
    }
    void BuyTransports()
    {
        if (std::none_of(g.begin(), g.end(), [](const PlainNode& n) { return n.owner != kMe && n.need > 0; }))
            return;
        int32_t ordered = 0;
        std::vector<int> way;
        for (int l : Needy())
        {
            if (Transports(l) >= 4)
                continue;
            if (ordered >= 3)
                return;
            int p = Nearest(l, [&](int n) { return Foreign(n) && g[n].port; });
            if (p < 0)
                p = Nearest(l, [&](int n) { return Foreign(n); });
            if (p < 0)
                return;
            const int s = Nearest(l, [&](int n) { return OwnPort(g[n]); });
            if (s < 0)
                return;
            if (s != l)
            {
                const bool reached = Way(l, s, way);
                bool crosses = !reached;
                for (int k : way)
                    crosses = crosses || Foreign(k);
                if (crosses)
                {
                    g[l].requests = std::max(0, g[l].requests - 1);
                    continue;
                }
            }
            const int32_t u = Transports(l);
            if (u >= 4 || u >= g[p].need)
                continue;
            const int32_t count = std::min({g[p].need - u, 2, 3 - ordered});
            Buy(std::vector<int32_t>(size_t(std::max(count, 0)), kTransport), s);
            ordered += count;
        }
    }
    int32_t PickType()
    {
        static constexpr int32_t kTypes[] = {4, 5, 3, 2, 6, 1};
        static constexpr float kWeights[] = {0.2f, 0.2f, 0.5f, 0.5f, 0.3f, 0.2f};
        for (int pass = 0; pass < 10; ++pass)
            for (int k = 0; k < 6; ++k)
                if (kWeights[k] >= Random::get_value())
                    return kTypes[k];
        return 1;
    }
    bool BuySingle(int at)
    {
        if (pending == 0)
        {
            pending = PickType();
            StorePending();
        }
        const int32_t cost = Template(pending);
        if (cost < 0 || money < cost || g[at].purchases >= portCapacity)
            return false;
        Buy({pending}, at);
        pending = 0;
        StorePending();
        return true;
    }
    void BuyAtFrontPort()
    {
        std::vector<int> ports;
        for (int i = 0; i < int(g.size()); ++i)
            if (OwnPort(g[i]) && int32_t(g[i].ships.size()) < maxShips - 2)
                ports.push_back(i);
        if (ports.empty())
            return;
        std::vector<int> keys(g.size());
        for (int i : ports)
            keys[i] = FrontDistance(i);
        std::stable_sort(ports.begin(), ports.end(), [&](int a, int b) { return keys[a] < keys[b]; });
        while (BuySingle(ports[0]))
        {
        }
    }

    // ---- Decisions ----
    void Decide(int i)
    {
        if (Shortfall(i) <= 0 || Warship(i) <= 0)
            g[i].requests = 0;
        Capture(i);
        DamagedToPort(i);
        SpareTransports(i);
        if (SupportPort(i))
            return;
        if (attacks < 2)
        {
            if (AttackWeaker(i))
                return;
            if (Advance(i))
                return;
        }
        ReinforceStronger(i);
    }
    bool Capture(int i)
    {
        if (Available(i) <= 0)
            return false;
        const int32_t k = Transports(i);
        for (int n : g[i].neighbours)
            if (Foreign(n) && Warship(n) == 0 && g[n].need <= k)
                return Send(i, n);
        return false;
    }
    bool DamagedToPort(int i)
    {
        std::vector<PlainShip> damaged;
        for (const PlainShip& s : g[i].ships)
            if (!s.moved && s.health <= 0.5f && s.type != kTransport)
                damaged.push_back(s);
        if (damaged.empty())
            return false;
        const int port = Nearest(i, [&](int n) { return OwnPort(g[n]); });
        if (port < 0)
            return false;
        return Issue(i, port, damaged);
    }
    bool SpareTransports(int i)
    {
        std::vector<PlainShip> free;
        int war = 0;
        for (const PlainShip& s : g[i].ships)
        {
            if (!s.moved && s.type == kTransport)
                free.push_back(s);
            war += s.type != kTransport;
        }
        if (free.size() <= 4 && war > 0)
            return false;
        std::vector<int> needy = Needy();
        if (needy.empty())
            return false;
        const int u = needy[0];
        const int n = std::min(war > 0 ? int(free.size()) - 4 : int(free.size()), int(Shortfall(u)));
        std::vector<int> way;
        if (!Way(i, u, way) || way.empty())
            return false;
        free.resize(size_t(std::clamp(n, 0, int(free.size()))));
        if (free.empty() || Foreign(way[0]))
            return false;
        return Issue(i, way[0], free);
    }
    bool SupportPort(int i)
    {
        if (g[i].port)
        {
            int32_t enemy = 0;
            for (int n : Within(i, 2))
                if (Foreign(n))
                    enemy += Warship(n);
            if (g[i].defence + Warship(i) < enemy)
                return true;
        }
        std::vector<int> way;
        std::vector<int> ports;
        for (int m = 0; m < int(g.size()); ++m)
            if (OwnPort(g[m]) && g[m].id != g[i].id && (Way(m, i, way) ? int(way.size()) : 1 << 30) < 3)
                ports.push_back(m);
        for (int m : ports)
            if (Warship(m) + g[m].defence < AroundExcept(m, -1))
            {
                if (!Way(i, m, way) || way.empty())
                    return false;
                return Send(i, way[0]);
            }
        return false;
    }
    bool AttackWeaker(int i)
    {
        if (Available(i) <= 0)
            return false;
        for (int n : g[i].neighbours)
            if (Foreign(n) && Warship(n) <= Available(i))
                return Send(i, n);
        return false;
    }
    bool Advance(int i)
    {
        if (Available(i) <= 0)
            return false;
        int goal = Nearest(i, [&](int n) { return Foreign(n) && g[n].port; });
        if (goal < 0)
            goal = Nearest(i, [&](int n) { return Foreign(n); });
        std::vector<int> way;
        if (goal < 0 || !Way(i, goal, way) || way.empty())
            return false;
        return Send(i, way[0]);
    }
    bool ReinforceStronger(int i)
    {
        for (int n : g[i].neighbours)
            if (Foreign(n))
                return false;
        for (int n : g[i].neighbours)
            if (Warship(n) > Warship(i))
                return Send(i, n);
        return false;
    }
    bool Send(int from, int to)
    {
        if (g[from].owner != kMe)
            return false;
        if (g[from].owner == g[to].owner)
        {
            if (int32_t(g[from].ships.size() + g[to].ships.size()) >= maxShips)
                return false;
            std::vector<PlainShip> group = Choose(from, to);
            return !group.empty() && Issue(from, to, group);
        }
        std::vector<PlainShip> group = Choose(from, to);
        int32_t strength = 0, transports = 0;
        for (const PlainShip& s : group)
        {
            strength += s.type != kTransport ? s.cost : 0;
            transports += s.type == kTransport;
        }
        if (transports < g[to].need)
        {
            g[from].requests += 1;
            return false;
        }
        const int32_t defence = Warship(to);
        if (strength < int32_t(float(defence) * 1.2f) && difficulty != 0)
        {
            const bool risk = Random::get_value() <= 0.2f;
            if (!(risk && float(strength) / float(defence) >= 0.7f))
                return false;
        }
        return Issue(from, to, group);
    }
    std::vector<PlainShip> Choose(int from, int to)
    {
        std::vector<PlainShip> group, kept;
        int32_t movedCost = 0;
        for (const PlainShip& s : g[from].ships)
        {
            if (s.moved)
            {
                kept.push_back(s);
                movedCost += s.cost;
            }
            else
                group.push_back(s);
        }
        auto keep = [&](size_t k) {
            kept.push_back(group[k]);
            group.erase(group.begin() + long(k));
        };
        if (g[from].need > 0)
        {
            const int32_t threat = AroundExcept(from, to);
            if (threat != 0)
                for (;;)
                {
                    size_t first = 0;
                    while (first < group.size() && group[first].type == kTransport)
                        ++first;
                    int32_t keptCost = 0;
                    for (const PlainShip& s : kept)
                        keptCost += s.cost;
                    if (first == group.size() || !(float(threat) * 0.7f > float(g[from].defence + keptCost)))
                        break;
                    keep(first);
                }
            else if (g[from].port && baseCost >= 0 && movedCost < baseCost)
                for (size_t k = 0; k < group.size(); ++k)
                    if (group[k].cost <= 200)
                    {
                        keep(k);
                        break;
                    }
        }
        if (Foreign(to))
        {
            if (std::none_of(group.begin(), group.end(), [](const PlainShip& s) { return s.type != kTransport; }))
                group.clear();
            return group;
        }
        if (Transports(to) >= 4)
            group.erase(
                std::remove_if(group.begin(), group.end(), [](const PlainShip& s) { return s.type == kTransport; }),
                group.end());
        return group;
    }
    // Every moved ship leaves its place in the source's list and joins the end of the target's.
    void Relocate(int from, int to, const std::vector<PlainShip>& ships)
    {
        for (PlainShip s : ships)
        {
            s.moved = true;
            g[to].ships.push_back(s);
            auto& source = g[from].ships;
            source.erase(
                std::find_if(source.begin(), source.end(), [&](const PlainShip& o) { return o.uid == s.uid; }));
        }
    }
    bool Issue(int from, int to, const std::vector<PlainShip>& ships)
    {
        int32_t strength = 0;
        for (const PlainShip& s : ships)
            strength += s.type != kTransport ? s.cost : 0;
        char line[200];
        if (g[to].owner == kMe)
        {
            std::snprintf(line, sizeof line, "[campaign] computer moves %d ships from %d to %d, strength %.1f",
                          int(ships.size()), g[from].id, g[to].id, double(float(strength)));
            lines.emplace_back(line);
            Relocate(from, to, ships);
            return true;
        }
        std::snprintf(line, sizeof line,
                      "[campaign] computer attacks %d from %d with %d ships, strength %.1f against %.1f", g[to].id,
                      g[from].id, int(ships.size()), double(float(strength)), double(float(Warship(to))));
        lines.emplace_back(line);
        attacks += 1;
        if (ships.empty())
            return true;
        if (g[to].ships.empty())
        {
            g[to].owner = kMe; // captured
            Relocate(from, to, ships);
            return true;
        }
        // A battle: both fleets leave the map for it.
        g[to].ships.clear();
        for (const PlainShip& s : ships)
        {
            auto& source = g[from].ships;
            source.erase(
                std::find_if(source.begin(), source.end(), [&](const PlainShip& o) { return o.uid == s.uid; }));
        }
        return true;
    }
};

void EnsureTurnScene()
{
    if (!StartScene(2))
        return;
    AppBootstrap::get_Instance()->currentSave = nullptr;
    BuildMapScene(kTurnMap, TurnTable(), kTurnTerritories);
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    // The ships, placed by hand over the starting ones: the computer's side holds most of them.
    Ref<List<Ref<Game::Territory>>> territories = Scene::map->mapTerritories;
    for (int32_t i = 0; i < territories->get_Count(); ++i)
        territories->get_Item(i)->ships->Clear();
    state->allShips->Clear();
    TurnStart::health = List<int32_t>::New();
    for (int k = 0; k < kTurnShips; ++k)
    {
        // Two thirds on the computer's 15 territories, a third on the human's, some left empty.
        const int at = k % 3 != 0 ? 14 + (k * 7) % 15 : (k * 5) % 14;
        if (at % 7 == 3)
            continue;
        Ref<ShipData> ship = ShipData::New();
        ship->kind = ShipData::kShip;
        ship->typeId = 1 + (k * 3) % 7;
        ship->scoreValue = kShipValues[ship->typeId];
        ship->name = String::FromUTF8("Ship " + std::to_string(k));
        ship->maxHealth = 100;
        ship->health = k % 9 == 4 ? 40 : 100;
        ship->location = at;
        ship->owner = at < 14 ? 0 : 1;
        Scene::map->TerritoryById(at)->ships->Add(ship);
        state->allShips->Add(ship);
        TurnStart::health->Add(ship->health);
    }
    // Ships skipped above make up their number on the computer's front line.
    for (int k = state->allShips->get_Count(); k < kTurnShips; ++k)
    {
        Ref<ShipData> ship = ShipData::New();
        ship->kind = ShipData::kShip;
        ship->typeId = 2 + k % 3;
        ship->scoreValue = kShipValues[ship->typeId];
        ship->name = String::FromUTF8("Ship " + std::to_string(k));
        ship->maxHealth = ship->health = 100;
        ship->location = 14 + k % 5;
        ship->owner = 1;
        Scene::map->TerritoryById(ship->location)->ships->Add(ship);
        state->allShips->Add(ship);
        TurnStart::health->Add(ship->health);
    }
    TurnStart::ships = List<Ref<List<Ref<ShipData>>>>::New();
    TurnStart::owners = List<int32_t>::New();
    for (int32_t i = 0; i < territories->get_Count(); ++i)
    {
        Ref<List<Ref<ShipData>>> copy = List<Ref<ShipData>>::New();
        copy->AddRange(territories->get_Item(i)->ships);
        TurnStart::ships->Add(copy);
        TurnStart::owners->Add(territories->get_Item(i)->data->owner);
    }
    TurnStart::allShips = List<Ref<ShipData>>::New();
    TurnStart::allShips->AddRange(state->allShips);
    state->turnNumber = 1;
    state->computerBonus = 0;
    state->players->get_Item(1)->kind = Game::PlayerRecord::kComputer;
    TurnStart::planner = Game::AiTurnPlanner::New();
}

// The computer's money for the turns measured next. Both turns from the same start must buy, move
// and attack alike: checked once for each sum, before it is measured.
void CheckTurnsAgree(int32_t money)
{
    TurnStart::money = money;
    static std::vector<int32_t> checked;
    if (std::find(checked.begin(), checked.end(), money) != checked.end())
        return;
    checked.push_back(money);
    // The first turn makes the planner's ship templates, which draw from the generator.
    RestoreTurnStart();
    GameTurn();
    RestoreTurnStart();
    std::vector<std::string> played;
    {
        LogRecorder log;
        GameTurn();
        for (const auto& line : log.lines)
            if (line.message.rfind("[campaign] computer ", 0) == 0)
                played.push_back(line.message);
    }
    RestoreTurnStart();
    PlainTurn plain;
    plain.Play();
    if (played != plain.lines || played.empty())
    {
        std::fprintf(stderr, "The plain turn differs from the planner's (%zu lines against %zu):\n", plain.lines.size(),
                     played.size());
        for (size_t i = 0; i < std::max(played.size(), plain.lines.size()); ++i)
            std::fprintf(stderr, "  %-80s | %s\n", i < played.size() ? played[i].c_str() : "",
                         i < plain.lines.size() ? plain.lines[i].c_str() : "");
        std::abort();
    }
    std::fprintf(stderr, "One computer turn with %d to spend: %zu purchases, moves and attacks, alike in both forms.\n",
                 money, played.size());
}

void BM_ComputerTurn29(benchmark::State& state)
{
    EnsureTurnScene();
    CheckTurnsAgree(int32_t(state.range(0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        RestoreTurnStart();
        state.ResumeTiming();
        GameTurn();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputerTurn29)->Arg(900)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_PlainComputerTurn29(benchmark::State& state)
{
    EnsureTurnScene();
    CheckTurnsAgree(int32_t(state.range(0)));
    size_t lines = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        RestoreTurnStart();
        state.ResumeTiming();
        PlainTurn plain;
        plain.Play();
        lines += plain.lines.size();
    }
    benchmark::DoNotOptimize(lines);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainComputerTurn29)->Arg(900)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace
