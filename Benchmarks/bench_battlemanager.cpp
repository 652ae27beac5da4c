// The battle manager's two busiest paths. NextTurn in unit-by-unit play over 48 units (the
// initiative choice, the highlight and marker messages, the banner and its delayed start, a new
// round whenever all have acted), against a plain C++ loop choosing the same unit from a vector of
// {initiative, state, canAct}. ApplyDamage to a receiver by the damage message, against calling
// the same receiver's same handler directly (a real call, not one the compiler folds away).

#include <climits>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/ShipExtraData.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Reflect.h"

namespace BenchBattle
{
// The receiver of the damage message: adds the damage up.
class Hull : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Hull, QuellinEngine::CodeBehaviour);

public:
    int32_t damage;
    void TakeDamage(Game::DamagePackage hit);
};

// Out of line and never inlined: the direct reference makes a real call of the handler the message
// reaches, as a caller in another part of the game would, rather than folding it into its loop.
[[gnu::noinline]] void Hull::TakeDamage(Game::DamagePackage hit)
{
    damage += hit.damage;
}
} // namespace BenchBattle

SCRIPT_REFLECT(BenchBattle::Hull, "BenchBattle", SCRIPT_FIELD(damage), SCRIPT_METHOD(TakeDamage));

namespace
{
using Game::BattleManager;
using QuellinEngine::GameObject;
using scriptrt::Ref;

constexpr int kUnits = 48;

int32_t InitiativeOf(int i)
{
    return 10 + (i * 37) % 90;
}

struct Scene
{
    static inline Ref<BattleManager> manager;
    static inline Ref<BenchBattle::Hull> hull;
    static inline VirtualFrameWorld* world = nullptr;
};

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-battlemanager");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
        state->turnsByUnit = true;
        state->roundLimit = INT_MAX;
        state->gameMode = 1;
        Ref<BattleManager> manager = GameObject::New("Battle"_s)->AddComponent<BattleManager>();
        manager->scores = scriptrt::Array<int32_t>::New(2);
        manager->damageTaken = scriptrt::Array<int32_t>::New(2);
        manager->focusUnitIndex = scriptrt::Array<int32_t>::New(2);
        manager->initiativeCeiling = 1000;
        for (int i = 0; i < kUnits; ++i)
        {
            Ref<GameObject> object = GameObject::New("Unit"_s);
            Ref<Game::BattleUnit> unit = object->AddComponent<Game::BattleUnit>();
            unit->data = Game::ShipData::New();
            unit->data->kind = Game::ShipData::kShip;
            unit->data->owner = i % 2;
            unit->data->name = "Unit"_s;
            unit->data->extra = Game::ShipExtraData::New();
            unit->data->extra->cost = InitiativeOf(i);
            manager->units->Add(object);
            manager->unitComponents->Add(unit);
            manager->initiatives->Add(InitiativeOf(i));
        }
        Scene::manager = manager;
        Scene::hull = GameObject::New("Hull"_s)->AddComponent<BenchBattle::Hull>();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_NextTurn48Units(benchmark::State& state)
{
    EnsureScene();
    Ref<BattleManager> manager = Scene::manager;
    for (auto _ : state)
    {
        manager->NextTurn();
        benchmark::DoNotOptimize(manager->activeUnit.object());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NextTurn48Units);

struct PlainUnit
{
    int32_t initiative;
    int32_t state;
    bool canAct;
};

void BM_PlainChooseNextUnit48(benchmark::State& state)
{
    std::vector<PlainUnit> units;
    for (int i = 0; i < kUnits; ++i)
        units.push_back({InitiativeOf(i), 0, true});
    int32_t ceiling = 1000;
    int active = -1;
    for (auto _ : state)
    {
        if (active >= 0)
            units[active].canAct = false;
        for (;;)
        {
            int32_t best = -1000;
            active = -1;
            for (int i = 0; i < kUnits; ++i)
            {
                const PlainUnit& u = units[i];
                if (u.initiative > ceiling || u.initiative <= best || u.state == 3 || u.state == 4 || !u.canAct)
                    continue;
                best = u.initiative;
                active = i;
            }
            if (active >= 0)
                break;
            for (PlainUnit& u : units)
                u.canAct = true;
            ceiling = 1000;
        }
        ceiling = units[active].initiative;
        benchmark::DoNotOptimize(active);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainChooseNextUnit48);

// What NextTurn must do at least, in plain form: the same choice over the same plain records, then
// the turn's four messages by name to the units' objects (the selection and the active marker off
// on the unit that played, on on the one that plays), and the banner's delayed start cancelled
// and queued again on the manager.
void BM_PlainNextTurnWithMessages48(benchmark::State& state)
{
    EnsureScene();
    Ref<BattleManager> manager = Scene::manager;
    std::vector<PlainUnit> units;
    for (int i = 0; i < kUnits; ++i)
        units.push_back({InitiativeOf(i), 0, true});
    const QuellinEngine::SendMessageOptions optional = QuellinEngine::SendMessageOptions::DontRequireReceiver;
    int32_t ceiling = 1000;
    int active = -1;
    for (auto _ : state)
    {
        if (active >= 0)
        {
            units[active].canAct = false;
            Ref<GameObject> played = manager->units->get_Item(active);
            played->SendMessage("Select"_s, false, optional);
            played->SendMessage("ShowActiveMarker"_s, false, optional);
        }
        for (;;)
        {
            int32_t best = -1000;
            active = -1;
            for (int i = 0; i < kUnits; ++i)
            {
                const PlainUnit& u = units[i];
                if (u.initiative > ceiling || u.initiative <= best || u.state == 3 || u.state == 4 || !u.canAct)
                    continue;
                best = u.initiative;
                active = i;
            }
            if (active >= 0)
                break;
            for (PlainUnit& u : units)
                u.canAct = true;
            ceiling = 1000;
        }
        ceiling = units[active].initiative;
        Ref<GameObject> plays = manager->units->get_Item(active);
        plays->SendMessage("Select"_s, true, optional);
        plays->SendMessage("ShowActiveMarker"_s, true, optional);
        manager->CancelInvoke("BeginTurn"_s);
        manager->Invoke("BeginTurn"_s, 1.0f);
        benchmark::DoNotOptimize(active);
    }
    manager->CancelInvoke("BeginTurn"_s);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainNextTurnWithMessages48);

void BM_ApplyDamageByMessage(benchmark::State& state)
{
    EnsureScene();
    Game::DamagePackage hit{};
    hit.damage = 3;
    hit.damageObject = Scene::hull->get_gameObject();
    for (auto _ : state)
        BattleManager::ApplyDamage(hit);
    benchmark::DoNotOptimize(Scene::hull->damage);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyDamageByMessage);

void BM_DamageHandlerDirect(benchmark::State& state)
{
    EnsureScene();
    Game::DamagePackage hit{};
    hit.damage = 3;
    hit.damageObject = Scene::hull->get_gameObject();
    Ref<BenchBattle::Hull> hull = Scene::hull;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(hit);
        hull->TakeDamage(hit);
    }
    benchmark::DoNotOptimize(hull->damage);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DamageHandlerDirect);

// What ApplyDamage does at least: the same package to the same receiver by the same message name,
// through the engine's message path (the name looked up among the object's behaviours, the
// package boxed and unboxed).
void BM_DamageBySendMessage(benchmark::State& state)
{
    EnsureScene();
    Game::DamagePackage hit{};
    hit.damage = 3;
    hit.damageObject = Scene::hull->get_gameObject();
    Ref<GameObject> receiver = hit.damageObject;
    for (auto _ : state)
        receiver->SendMessage("TakeDamage"_s, hit, QuellinEngine::SendMessageOptions::DontRequireReceiver);
    benchmark::DoNotOptimize(Scene::hull->damage);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DamageBySendMessage);
} // namespace
