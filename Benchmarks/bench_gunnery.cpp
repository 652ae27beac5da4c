// Gunnery's two busiest paths.
//
// Shell.Explode on a ship in the direct sphere: two overlap spheres, one damage package through
// the battle manager, one pooled hit effect and the shell's return to its pool (the spawn that
// hands the shell out again and the effect's return run untimed), against the two
// Physics.OverlapSphere calls alone. The shells of a batch wait at burst points of their own, each
// beside its own cruiser, far enough apart that an explosion meets only its own shell and ship,
// as the reference's queries meet one ship: crowded at one point, every explosion would also
// walk past and unpair the batch's other shells, which no explosion in a battle does.
//
// A three-barrel Turret.Fire: three pooled shells placed at the muzzle, three launch messages and
// three path tweens started, against three pooled spawns and three HashTween.MoveTo path starts
// called directly. Both loops stop their tweens, destroy them and return their shells the same way.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/Shell.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Toolkit/HashTween.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Physics.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace BenchGunnery
{
using Game::BattleManager;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;

// On the benchmark's shell and effect prefabs: the copy most recently handed out, so a loop can
// return what it spawned without a search.
class LastSpawned : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(LastSpawned, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kEffects = 16;
    struct Statics
    {
        Ref<GameObject> shells[3];
        int32_t shellCount = 0;
        Ref<GameObject> effects[kEffects]; // the effects handed out since the count was reset
        int32_t effectCount = 0;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    bool isShell;
    void OnEnable()
    {
        if (!isShell)
        {
            if (S().effectCount < kEffects)
                S().effects[S().effectCount++] = get_gameObject();
        }
        else if (S().shellCount < 3)
            S().shells[S().shellCount++] = get_gameObject();
    }
};

constexpr int32_t kPlentyOfHealth = 1 << 30;
const Vector3 kBurst{0, 0, 1000};
// The burst points of a batch, the first at kBurst; 200 apart, beyond the widest blast sphere.
Vector3 BurstPoint(int32_t i)
{
    return kBurst + Vector3{200.0f * float(i), 0, 0};
}

struct Scene
{
    static inline Ref<BattleManager> manager;
    static inline Ref<Game::BattleUnit> targets[LastSpawned::kEffects]; // one beside each burst point
    static inline Ref<Game::BattleUnit> firing;
    static inline Ref<Game::Turret> gun;
    static inline Ref<GameObject> shellPrefab;
    static inline VirtualFrameWorld* world = nullptr;
};

Ref<GameObject> Prefab(const char* name, bool shell)
{
    Ref<GameObject> prefab = GameObject::New(System::String::FromUTF8(name));
    prefab->AddComponent<LastSpawned>()->isShell = shell;
    prefab->SetActive(false);
    return prefab;
}

Ref<Game::BattleUnit> Ship(const char* name, Vector3 at)
{
    Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
    object->set_tag("Unit"_s);
    object->set_layer(Game::AppBootstrap::get_Instance()->layer1);
    object->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(12);
    object->get_transform()->set_position(at);
    Ref<Game::BattleUnit> unit = object->AddComponent<Game::BattleUnit>();
    unit->data = Game::ShipData::New();
    unit->data->kind = Game::ShipData::kShip;
    unit->data->maxHealth = unit->data->health = kPlentyOfHealth;
    unit->Init();
    return unit;
}

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-gunnery");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(true);
        Scene::world->tags->RegisterDefaultTag(TagManager::kFirstUserTag, "Unit");
        Scene::world->tags->RegisterDefaultTag(TagManager::kFirstUserTag + 1, "Obstacle");
        Ref<BattleManager> manager = GameObject::New("Battle"_s)->AddComponent<BattleManager>();
        manager->scores = scriptrt::Array<int32_t>::New(2);
        manager->damageTaken = scriptrt::Array<int32_t>::New(2);
        manager->focusUnitIndex = scriptrt::Array<int32_t>::New(2);
        Scene::manager = manager;

        for (int32_t i = 0; i < LastSpawned::kEffects; ++i)
            Scene::targets[i] = Ship("Cruiser", BurstPoint(i) + Vector3{0, 0, 15});
        Scene::firing = Ship("Destroyer", Vector3{0, 0, 0});

        // No body: the benchmark runs no physics steps (see the gunnery tests' scene).
        Ref<GameObject> shell = Prefab("Shell", true);
        shell->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(1);
        Ref<Game::Shell> script = shell->AddComponent<Game::Shell>();
        script->directHitEffect = script->nearMissEffect = script->obstacleHitEffect = script->splashEffect =
            Prefab("Hit", false);
        Scene::shellPrefab = shell;

        Ref<GameObject> mount = GameObject::New("Gun"_s);
        mount->get_transform()->SetParent(Scene::firing->get_transform(), false);
        mount->get_transform()->set_localPosition(Vector3{0, 3, 20});
        Ref<Game::Turret> gun = mount->AddComponent<Game::Turret>();
        gun->data = Game::TurretWeaponData::New();
        gun->data->condition = Game::WeaponData::kIntact;
        gun->data->range = 3000;
        gun->data->firingArc = 60;
        gun->data->barrels = 3;
        gun->data->damage = 30;
        gun->data->blastRadius = 20;
        gun->data->shotsPerTurn = kPlentyOfHealth;
        gun->shellPrefab = shell;
        gun->Start();
        Scene::gun = gun;

        manager->activeUnit = manager->selectedObject = Scene::firing->get_gameObject();
        manager->selectedWeapon = gun->get_gameObject();
        manager->order.kind = Game::OrderPackage::kTurretAim;
        manager->order.power = 0.5f;
        manager->order.shellOffsets = scriptrt::Array<QuellinEngine::Vector2>::New(3);
        Scene::world->Frame();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void ReturnShells()
{
    LastSpawned::Statics& s = LastSpawned::S();
    for (int32_t i = 0; i < s.shellCount; ++i)
    {
        Game::HashTween::Stop(s.shells[i]);
        // A stopped tween goes at the end of the frame; without frames they would pile up on the
        // reused shells and make every later activation dearer.
        auto tweens = s.shells[i]->GetComponents<Game::HashTween>();
        for (int32_t t = 0; t < tweens->get_Length(); ++t)
            QuellinEngine::Object::DestroyImmediate((*tweens)[t]);
        Pooling::Pools::Despawn(s.shells[i]);
        s.shells[i] = nullptr;
    }
    s.shellCount = 0;
}

void BM_ShellExplode(benchmark::State& state)
{
    EnsureScene();
    Game::ShellLaunchInfo info{};
    info.damage = 2;
    info.blastRadius = 20;
    // Shells are handed out and the last batch's effects taken back in one untimed stretch per
    // batch: pausing and resuming the timer reads the thread's CPU clock, two system calls that
    // leave about a microsecond inside the timed span, so a stretch per explosion (or two per
    // batch) would time the clock more than the explosions.
    constexpr int32_t kBatch = LastSpawned::kEffects;
    Ref<Game::Shell> shells[kBatch];
    int64_t hits = 0;
    auto returnEffects = [] {
        LastSpawned::Statics& spawned = LastSpawned::S();
        for (int32_t i = 0; i < spawned.effectCount; ++i)
        {
            Pooling::Pools::Despawn(spawned.effects[i]);
            spawned.effects[i] = nullptr;
        }
        spawned.effectCount = 0;
    };
    for (auto _ : state)
    {
        state.PauseTiming();
        returnEffects();
        for (int32_t i = 0; i < kBatch; ++i)
        {
            Ref<GameObject> copy = Pooling::Pools::Spawn(Scene::shellPrefab, BurstPoint(i), Quaternion::get_identity());
            shells[i] = copy->GetComponent<Game::Shell>();
            shells[i]->info = info;
            shells[i]->exploded = false;
            shells[i]->launchPosition = Vector3{};
        }
        LastSpawned::S().shellCount = 0;
        hits += kBatch;
        state.ResumeTiming();
        for (int32_t i = 0; i < kBatch; ++i)
            shells[i]->Explode();
    }
    returnEffects();
    for (const Ref<Game::BattleUnit>& target : Scene::targets)
        target->data->health = kPlentyOfHealth;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ShellExplode);

void BM_TwoOverlapSpheres(benchmark::State& state)
{
    EnsureScene();
    const int32_t mask = 1 << Game::AppBootstrap::get_Instance()->layer1;
    for (auto _ : state)
    {
        auto blast = QuellinEngine::Physics::OverlapSphere(kBurst, 30, mask);
        auto direct = QuellinEngine::Physics::OverlapSphere(kBurst, 10, mask);
        benchmark::DoNotOptimize(blast);
        benchmark::DoNotOptimize(direct);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoOverlapSpheres);

// For comparison: the two OverlapSphere calls while a batch of shells is out of the pool at their
// burst points, as BM_ShellExplode's explosions see the scene (the queries also meet the shell
// waiting at their own point).
void BM_TwoOverlapSpheresAmongShells(benchmark::State& state)
{
    EnsureScene();
    const int32_t mask = 1 << Game::AppBootstrap::get_Instance()->layer1;
    Ref<GameObject> shells[LastSpawned::kEffects];
    for (int32_t i = 0; i < LastSpawned::kEffects; ++i)
        shells[i] = Pooling::Pools::Spawn(Scene::shellPrefab, BurstPoint(i), Quaternion::get_identity());
    LastSpawned::S().shellCount = 0;
    for (auto _ : state)
    {
        auto blast = QuellinEngine::Physics::OverlapSphere(kBurst, 30, mask);
        auto direct = QuellinEngine::Physics::OverlapSphere(kBurst, 10, mask);
        benchmark::DoNotOptimize(blast);
        benchmark::DoNotOptimize(direct);
    }
    for (Ref<GameObject>& shell : shells)
        Pooling::Pools::Despawn(shell);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoOverlapSpheresAmongShells);

// For comparison: the same two OverlapSphere calls at each burst point of a batch, with the batch
// handed out and taken back untimed around them as BM_ShellExplode does, so the queries meet the
// caches as the explosions' own queries do (the code and data of the rest of the batch in
// between) rather than running hot in a loop of their own.
void BM_TwoOverlapSpheresInBatches(benchmark::State& state)
{
    EnsureScene();
    const int32_t mask = 1 << Game::AppBootstrap::get_Instance()->layer1;
    constexpr int32_t kBatch = LastSpawned::kEffects;
    Ref<GameObject> shells[kBatch];
    auto returnShells = [&shells] {
        for (Ref<GameObject>& shell : shells)
            if (shell != nullptr)
            {
                Pooling::Pools::Despawn(shell);
                shell = nullptr;
            }
    };
    for (auto _ : state)
    {
        state.PauseTiming();
        returnShells();
        for (int32_t i = 0; i < kBatch; ++i)
            shells[i] = Pooling::Pools::Spawn(Scene::shellPrefab, BurstPoint(i), Quaternion::get_identity());
        LastSpawned::S().shellCount = 0;
        state.ResumeTiming();
        for (int32_t i = 0; i < kBatch; ++i)
        {
            auto blast = QuellinEngine::Physics::OverlapSphere(BurstPoint(i), 30, mask);
            auto direct = QuellinEngine::Physics::OverlapSphere(BurstPoint(i), 10, mask);
            benchmark::DoNotOptimize(blast);
            benchmark::DoNotOptimize(direct);
        }
    }
    returnShells();
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TwoOverlapSpheresInBatches);

// For comparison: what handing a shell out of its pool and taking it back costs (its collider
// leaves and rejoins the physics scene, its behaviours are switched off and on).
void BM_ShellSpawnDespawn(benchmark::State& state)
{
    EnsureScene();
    for (auto _ : state)
    {
        LastSpawned::S().shellCount = 0;
        Pooling::Pools::Despawn(Pooling::Pools::Spawn(Scene::shellPrefab, kBurst, Quaternion::get_identity()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShellSpawnDespawn);

void BM_TurretFireThreeBarrels(benchmark::State& state)
{
    EnsureScene();
    Ref<Game::Turret> gun = Scene::gun;
    const Game::OrderPackage order = Scene::manager->order;
    for (auto _ : state)
    {
        LastSpawned::S().shellCount = 0;
        gun->Fire(order);
        ReturnShells();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TurretFireThreeBarrels);

void BM_ThreeSpawnsAndPathTweens(benchmark::State& state)
{
    EnsureScene();
    const Vector3 at = Scene::gun->get_transform()->get_position();
    for (auto _ : state)
    {
        LastSpawned::S().shellCount = 0;
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<GameObject> shell = Pooling::Pools::Spawn(Scene::shellPrefab, at, Quaternion::get_identity());
            auto path = scriptrt::Array<Vector3>::New(3);
            (*path)[0] = at;
            (*path)[1] = at + Vector3{0, 60, 750};
            (*path)[2] = Vector3{at.x, 0, at.z + 1500};
            Game::HashTween::MoveTo(shell, Game::HashTween::Hash({"route"_s, path, "rate"_s, scriptrt::Box(750.0f)}));
        }
        ReturnShells();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreeSpawnsAndPathTweens);
} // namespace BenchGunnery

SCRIPT_REFLECT(BenchGunnery::LastSpawned, "BenchGunnery", SCRIPT_FIELD(isShell), SCRIPT_METHOD(OnEnable));
