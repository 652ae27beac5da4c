// The computer opponent's two heaviest decisions. CollectTargets over 24 enemy units (each with
// two turrets, one of them destroyed), against a plain C++ loop computing the same scores from a
// std::vector of records. PlanCourse for a ship with an island close ahead (it backs away after
// the three rays ahead find the island, or plans around it), against the same three ray casts
// and one path query made directly through the physics and navigation script calls.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/ComputerOpponent/BattleAiController.h"
#include "Game/Records/AppBootstrap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/AI/NavMesh.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Physics.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Reflect.h"

namespace
{
using Game::BattleManager;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr int kEnemies = 24;

struct Scene
{
    static inline Ref<BattleManager> manager;
    static inline Ref<Game::BattleAiController> ai;
    static inline Ref<Game::ShipHull> own;
    static inline Ref<GameObject> destination;
    static inline VirtualFrameWorld* world = nullptr;
};

Ref<Game::Turret> AddGun(const Ref<GameObject>& unit, bool destroyed)
{
    Ref<GameObject> mount = GameObject::New("Gun"_s);
    mount->get_transform()->SetParent(unit->get_transform(), false);
    Ref<Game::Turret> gun = mount->AddComponent<Game::Turret>();
    gun->data = Game::TurretWeaponData::New();
    gun->data->condition = destroyed ? Game::WeaponData::kDestroyed : Game::WeaponData::kIntact;
    gun->data->kind = 2;
    gun->data->range = 2600;
    gun->data->firingArc = 170;
    gun->data->health = gun->data->maxHealth = 60;
    return gun;
}

Ref<Game::ShipHull> AddShip(int32_t owner, Vector3 at, int32_t index)
{
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    Ref<GameObject> object = GameObject::New("Ship"_s);
    object->set_tag("Unit"_s);
    object->set_layer(state->layer2);
    object->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(12);
    object->get_transform()->set_position(at);
    Ref<Game::ShipHull> ship = object->AddComponent<Game::ShipHull>();
    ship->data = Game::ShipData::New();
    ship->data->kind = Game::ShipData::kShip;
    ship->data->typeId = 1 + index % 5;
    ship->data->owner = owner;
    ship->data->name = "Ship"_s;
    ship->data->scoreValue = 100 + 10 * index;
    ship->data->maxHealth = 100;
    ship->data->health = index % 4 == 0 ? 15 : 100;
    ship->data->maxSpeed = 400;
    ship->data->turningArc = 40;
    ship->data->isVisible = true;
    ship->weapons = scriptrt::Array<Ref<Game::Turret>>::New(2);
    (*ship->weapons)[0] = AddGun(object, false);
    (*ship->weapons)[1] = AddGun(object, index % 3 == 0);
    Scene::manager->units->Add(object);
    Scene::manager->unitComponents->Add(Ref<Game::BattleUnit>(ship));
    return ship;
}

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        // The scene tags the planner looks for.
        if (!GetGlobalManager(ManagerContext::kTagManager))
        {
            TagManager* tags = static_cast<TagManager*>(
                Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            SetManagerPtrInContext(ManagerContext::kTagManager, tags);
            tags->RegisterDefaultTag(TagManager::kFirstUserTag, "Unit");
            tags->RegisterDefaultTag(TagManager::kFirstUserTag + 1, "Obstacle");
        }
        UseBenchPreferencesFolder("quellin-bench-computeropponent");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
        state->gameMode = 1;
        state->players->get_Item(0)->side = 0;
        state->players->get_Item(1)->side = 1;
        Scene::manager = GameObject::New("Battle"_s)->AddComponent<BattleManager>();
        Scene::manager->currentPlayer = 1;
        Scene::manager->currentSide = 1;
        Scene::own = AddShip(1, Vector3{0, 0, 0}, 0);
        for (int i = 0; i < kEnemies; ++i)
            AddShip(0, Vector3{float(i % 6) * 300 - 750, 0, 1500 + float(i / 6) * 300}, i + 1);
        Scene::manager->SetSelectedObject(Scene::own->get_gameObject());
        Scene::manager->activeUnit = Scene::own->get_gameObject();
        // An island 40 ahead of the ship, and the point it is sent to beyond.
        Ref<GameObject> island = GameObject::New("Island"_s);
        island->set_tag("Obstacle"_s);
        island->set_layer(state->layer8);
        island->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(20);
        island->get_transform()->set_position(Vector3{0, 0, 60});
        Scene::destination = GameObject::New("Beyond"_s);
        Scene::destination->get_transform()->set_position(Vector3{0, 0, 3000});
        Scene::ai = GameObject::New("Opponent"_s)->AddComponent<Game::BattleAiController>();
        Scene::ai->currentUnit = Scene::own;
        Scene::ai->currentShip = Scene::own;
        Scene::world->Frame(0.02);
        return true;
    }();
    (void)started;
}

void BM_CollectTargets24(benchmark::State& state)
{
    EnsureScene();
    for (auto _ : state)
    {
        Scene::ai->CollectTargets();
        benchmark::DoNotOptimize(Scene::ai->targetScores->get_Count());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CollectTargets24);

struct Record
{
    int32_t side, cost, health, maxHealth, kind, state, brokenGunValue, launchers;
    bool active, self;
};

void BM_PlainTargetScores24(benchmark::State& state)
{
    std::vector<Record> records;
    records.push_back({1, 100, 15, 100, 2, 0, 0, 0, true, true});
    for (int i = 0; i < kEnemies; ++i)
        records.push_back(
            {0, 110 + 10 * i, (i + 1) % 4 == 0 ? 15 : 100, 100, 2, 0, (i + 1) % 3 == 0 ? 60 : 0, 0, true, false});
    std::vector<int32_t> targets, scores;
    for (auto _ : state)
    {
        targets.clear();
        scores.clear();
        for (size_t i = 0; i < records.size(); ++i)
        {
            const Record& r = records[i];
            if (r.self || !r.active || r.state == 3 || r.state == 4 || r.side == 1)
                continue;
            int32_t score = r.cost;
            if (r.maxHealth > 0 && float(r.health) / float(r.maxHealth) <= 0.2f)
                score += 100;
            score -= r.brokenGunValue;
            score += 20 * r.launchers;
            if (r.state != 0)
                score -= 100;
            targets.push_back(int32_t(i));
            scores.push_back(score);
        }
        benchmark::DoNotOptimize(scores.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainTargetScores24);

void BM_PlanCourseNearIsland(benchmark::State& state)
{
    EnsureScene();
    Ref<QuellinEngine::Transform> destination = Scene::destination->get_transform();
    for (auto _ : state)
        benchmark::DoNotOptimize(Scene::ai->PlanCourse(destination, false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlanCourseNearIsland);

void BM_ThreeRaysAndOnePathQuery(benchmark::State& state)
{
    EnsureScene();
    Ref<Game::AppBootstrap> central = Game::AppBootstrap::get_Instance();
    const int32_t mask = (1 << (central->layer2 % 32)) + (1 << (central->layer8 % 32));
    Ref<QuellinEngine::Transform> ship = Scene::own->get_transform();
    const Vector3 goal = Scene::destination->get_transform()->get_position();
    for (auto _ : state)
    {
        const Vector3 at = ship->get_position();
        const Vector3 forward = ship->get_forward();
        QuellinEngine::RaycastHit hit;
        bool any = false;
        for (float y : {0.0f, 5.0f, -10.0f})
            if (QuellinEngine::Physics::Raycast(Vector3{at.x, y, at.z}, forward, hit, 50.0f, mask))
            {
                any = true;
                break;
            }
        QuellinEngine::AI::NavMeshHit sample;
        QuellinEngine::AI::NavMesh::SamplePosition(goal, sample, 2000, QuellinEngine::AI::NavMesh::kAllAreas);
        Ref<QuellinEngine::AI::NavMeshPath> path = QuellinEngine::AI::NavMeshPath::New();
        QuellinEngine::AI::NavMesh::CalculatePath(at, goal, QuellinEngine::AI::NavMesh::kAllAreas, path);
        benchmark::DoNotOptimize(any);
        benchmark::DoNotOptimize(path->get_corners());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreeRaysAndOnePathQuery);
} // namespace
