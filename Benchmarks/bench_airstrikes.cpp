// Air strikes. The anti-aircraft battle a strike settles at launch over 24 enemy units (each with
// two anti-aircraft turrets, two flak emitters and a hangar), against the same overlap query plus
// a plain loop reading the same turrets' records. And one frame of 12 airplane paths moving their
// planes, against 12 cubic Bezier evaluations writing the same transforms.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/AirStrikeController.h"
#include "Game/BattleUnits/AirplanePath.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/CurveMath.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/Records/AppBootstrap.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Quaternion.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::BattleManager;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr int32_t kUnits = 24;
constexpr int32_t kPaths = 12;

struct Scene
{
    static inline Ref<BattleManager> manager;
    static inline Ref<Game::AirStrikeController> strikes;
    static inline Ref<scriptrt::Array<Ref<Game::AirplanePath>>> paths;
    static inline Ref<scriptrt::Array<Ref<QuellinEngine::Transform>>> movers;
    static inline VirtualFrameWorld* world = nullptr;
};

Ref<Game::WeaponData> AntiAircraft()
{
    Ref<Game::WeaponData> d = Game::TurretWeaponData::New();
    d->condition = Game::WeaponData::kIntact;
    d->kind = 5;
    d->range = 600;
    d->damage = 12;
    d->health = d->maxHealth = 50;
    return d;
}

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-airstrikes");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(true);
        uint32_t tag = TagManager::kFirstUserTag;
        for (const char* name : {"Unit", "Obstacle"})
            Scene::world->tags->RegisterDefaultTag(tag++, name);
        Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
        state->gameMode = 1;
        Scene::manager = GameObject::New("Battle"_s)->AddComponent<BattleManager>();
        Scene::manager->currentSide = 0;
        Scene::strikes = GameObject::New("AirStrikeController"_s)->AddComponent<Game::AirStrikeController>();

        // 24 enemy units in a 5 x 5 block around the target, all within the search sphere.
        for (int32_t i = 0; i < kUnits; ++i)
        {
            Ref<GameObject> ship = GameObject::New("Ship"_s);
            ship->set_tag("Unit"_s);
            ship->set_layer(state->layer1);
            ship->get_transform()->set_position(Vector3{float(i % 5 - 2) * 60.0f, 0, float(i / 5 - 2) * 60.0f});
            Ref<QuellinEngine::CapsuleCollider> hull = ship->AddComponent<QuellinEngine::CapsuleCollider>();
            hull->set_radius(10);
            Ref<Game::BattleUnit> unit = ship->AddComponent<Game::BattleUnit>();
            unit->data = Game::ShipData::New();
            unit->data->owner = 1;
            unit->data->kind = 2;
            unit->data->health = unit->data->maxHealth = 100;
            unit->weapons = scriptrt::Array<Ref<Game::Turret>>::New(2);
            for (int32_t g = 0; g < 2; ++g)
            {
                Ref<GameObject> mount = GameObject::New("Gun"_s);
                mount->get_transform()->SetParent(ship->get_transform(), false);
                Ref<Game::Turret> gun = mount->AddComponent<Game::Turret>();
                gun->data = AntiAircraft();
                gun->turretData = gun->data;
                (*unit->weapons)[g] = gun;
            }
            unit->effectSystems = scriptrt::Array<Ref<QuellinEngine::ParticleSystem>>::New(2);
            for (int32_t e = 0; e < 2; ++e)
            {
                Ref<GameObject> emitter = GameObject::New("Flak"_s);
                emitter->get_transform()->SetParent(ship->get_transform(), false);
                (*unit->effectSystems)[e] = emitter->AddComponent<QuellinEngine::ParticleSystem>();
            }
            Ref<GameObject> hangar = GameObject::New("Hangar"_s);
            hangar->get_transform()->SetParent(ship->get_transform(), false);
            Ref<Game::AircraftLauncher> launcher = hangar->AddComponent<Game::AircraftLauncher>();
            launcher->data = Game::AircraftData::New();
            launcher->data->condition = Game::WeaponData::kIntact;
            launcher->data->health = launcher->data->maxHealth = 1 << 30; // never shot down
            launcher->launchMode = i % 3 == 0 ? Game::AircraftLauncher::kPatrol : Game::AircraftLauncher::kStrike;
            unit->aircraftLaunchers = scriptrt::Array<Ref<Game::AircraftLauncher>>::New(1);
            (*unit->aircraftLaunchers)[0] = launcher;
        }

        // 12 looping paths of four nodes, each moving its own plane.
        Scene::paths = scriptrt::Array<Ref<Game::AirplanePath>>::New(kPaths);
        Scene::movers = scriptrt::Array<Ref<QuellinEngine::Transform>>::New(kPaths);
        for (int32_t i = 0; i < kPaths; ++i)
        {
            Ref<Game::AirplanePath> path = GameObject::New("Path"_s)->AddComponent<Game::AirplanePath>();
            path->playOnStart = false;
            const Vector3 corners[4] = {{0, 100, 0}, {300, 120, 300}, {0, 140, 600}, {-300, 120, 300}};
            for (int32_t n = 0; n < 4; ++n)
            {
                path->AddNode();
                (*path->nodes)[n]->get_transform()->set_position(corners[n] + Vector3{float(i) * 50.0f, 0, 0});
            }
            Ref<QuellinEngine::Transform> plane = GameObject::New("Plane"_s)->get_transform();
            path->mover = plane;
            path->RecalculateTangents();
            path->StartAt(0);
            (*Scene::paths)[i] = path;
            (*Scene::movers)[i] = GameObject::New("Plane"_s)->get_transform();
        }
        Scene::world->Frame();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_ResolveAirBattle24(benchmark::State& state)
{
    EnsureScene();
    int64_t total = 0;
    for (auto _ : state)
    {
        int32_t contacts = 0, fighters = 0;
        total += Scene::strikes->ResolveAirBattle(Vector3{0, 0, 0}, 15, contacts, fighters);
        total += contacts + fighters;
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_ResolveAirBattle24);

// The same query and the same reads (tag, unit, owner's side, distance, each turret's record,
// the emitters and the hangars) in a plain loop.
void BM_OverlapAndPlainLoop24(benchmark::State& state)
{
    EnsureScene();
    Ref<Game::AppBootstrap> central = Game::AppBootstrap::get_Instance();
    const int32_t mask = 1 << central->layer1;
    int64_t total = 0;
    for (auto _ : state)
    {
        auto found = QuellinEngine::Physics::OverlapSphere(Vector3{0, 0, 0}, 400, mask);
        for (int32_t c = 0; c < found->get_Length(); ++c)
        {
            const Ref<QuellinEngine::Collider>& collider = (*found)[c];
            if (!collider->get_gameObject()->CompareTag("Unit"_s))
                continue;
            Ref<Game::BattleUnit> unit = collider->get_transform()->get_root()->GetComponent<Game::BattleUnit>();
            const int32_t owner = unit->data->owner;
            if (central->players->get_Item(owner)->side == 0)
                continue;
            const float d = Vector3::Distance(unit->get_transform()->get_position(), Vector3{0, 0, 0});
            for (int32_t w = 0; w < unit->weapons->get_Length(); ++w)
            {
                Ref<Game::WeaponData> record = (*unit->weapons)[w]->turretData;
                total += d <= record->range ? record->damage / 2 : 0;
            }
            total += unit->effectSystems->get_Length();
            total += (*unit->aircraftLaunchers)[0]->launchMode;
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_OverlapAndPlainLoop24);

void BM_AirplanePathFrame12(benchmark::State& state)
{
    EnsureScene();
    for (auto _ : state)
        for (int32_t i = 0; i < kPaths; ++i)
            (*Scene::paths)[i]->Advance(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_AirplanePathFrame12);

// 12 Bezier evaluations (point and derivative for the heading) writing position and rotation.
void BM_BezierFrame12(benchmark::State& state)
{
    EnsureScene();
    const Vector3 p0{0, 100, 0}, p1{100, 100, 100}, p2{200, 120, 500}, p3{0, 140, 600};
    float t = 0;
    for (auto _ : state)
    {
        t = t >= 1.0f ? 0.0f : t + 0.001f;
        for (int32_t i = 0; i < kPaths; ++i)
        {
            const Vector3 at = Game::CurveMath::Bezier(t, p0, p1, p2, p3);
            const Vector3 ahead = Game::CurveMath::Bezier(t + 0.01f, p0, p1, p2, p3);
            Ref<QuellinEngine::Transform> mover = (*Scene::movers)[i];
            mover->set_position(at);
            mover->set_rotation(Quaternion::LookRotation(ahead - at, Vector3::get_up()));
        }
    }
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_BezierFrame12);
} // namespace
