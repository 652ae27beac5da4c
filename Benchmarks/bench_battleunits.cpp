// The battle units' two busiest paths. A hit through BattleManager::ApplyDamage (the damage
// message) on a ship with six damageable parts, against calling the ship's TakeDamage directly;
// both run the same hit (depth rules, health, the part search around the hit point). A pooled
// spawn and despawn of an effect with a few child objects, against instantiating and destroying
// the same prefab.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::BattleManager;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr int32_t kParts = 6;
constexpr int32_t kPlentyOfHealth = 1 << 30;

struct Scene
{
    static inline Ref<BattleManager> manager;
    static inline Ref<Game::ShipHull> ship;
    static inline Ref<GameObject> effect;
    static inline VirtualFrameWorld* world = nullptr;
};

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-battleunits");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        Ref<BattleManager> manager = GameObject::New("Battle"_s)->AddComponent<BattleManager>();
        manager->scores = scriptrt::Array<int32_t>::New(2);
        manager->damageTaken = scriptrt::Array<int32_t>::New(2);
        manager->focusUnitIndex = scriptrt::Array<int32_t>::New(2);
        Scene::manager = manager;

        Ref<GameObject> object = GameObject::New("Cruiser"_s);
        for (int32_t i = 0; i < kParts; ++i)
        {
            Ref<GameObject> part = GameObject::New("Part"_s);
            part->get_transform()->SetParent(object->get_transform(), false);
            part->get_transform()->set_localPosition(Vector3{0, 0, float(i * 10 - 25)});
            part->AddComponent<Game::WeaponBase>()->data = Game::WeaponData::New();
        }
        Ref<Game::ShipHull> ship = object->AddComponent<Game::ShipHull>();
        ship->data = Game::ShipData::New();
        ship->data->kind = Game::ShipData::kShip;
        ship->data->typeId = 3;
        ship->data->maxHealth = ship->data->health = kPlentyOfHealth;
        ship->data->maxSpeed = 30;
        ship->Init();
        Scene::ship = ship;

        Ref<GameObject> effect = GameObject::New("Splash"_s);
        for (int32_t i = 0; i < 3; ++i)
            GameObject::New("Spray"_s)->get_transform()->SetParent(effect->get_transform(), false);
        effect->SetActive(false);
        Scene::effect = effect;
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

// A hit of 2 at a point 40 to the side: inside no part's reach, so the parts keep their health
// and every iteration does the same work.
Game::DamagePackage SideHit()
{
    Game::DamagePackage hit{};
    hit.damage = 2;
    hit.hitPoint = Vector3{40, 0, 0};
    hit.damageObject = Scene::ship->get_gameObject();
    return hit;
}

void BM_UnitHitByApplyDamage(benchmark::State& state)
{
    EnsureScene();
    const Game::DamagePackage hit = SideHit();
    Scene::ship->data->health = kPlentyOfHealth;
    for (auto _ : state)
        BattleManager::ApplyDamage(hit);
    benchmark::DoNotOptimize(Scene::ship->data->health);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnitHitByApplyDamage);

void BM_UnitTakeDamageDirect(benchmark::State& state)
{
    EnsureScene();
    const Game::DamagePackage hit = SideHit();
    Ref<Game::ShipHull> ship = Scene::ship;
    ship->data->health = kPlentyOfHealth;
    for (auto _ : state)
        ship->TakeDamage(hit);
    benchmark::DoNotOptimize(ship->data->health);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnitTakeDamageDirect);

void BM_PooledSpawnDespawn(benchmark::State& state)
{
    EnsureScene();
    Ref<GameObject> effect = Scene::effect;
    for (auto _ : state)
    {
        Ref<GameObject> copy = Pooling::Pools::Spawn(effect, Vector3{1, 0, 2}, Quaternion::get_identity());
        Pooling::Pools::Despawn(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PooledSpawnDespawn);

void BM_InstantiateDestroy(benchmark::State& state)
{
    EnsureScene();
    Ref<GameObject> effect = Scene::effect;
    for (auto _ : state)
    {
        Ref<GameObject> copy =
            QuellinEngine::Object::Instantiate<GameObject>(effect, Vector3{1, 0, 2}, Quaternion::get_identity());
        copy->SetActive(true);
        QuellinEngine::Object::DestroyImmediate(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstantiateDestroy);
} // namespace
