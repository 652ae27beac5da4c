// The battle set-up. The whole placement of two 12-ship fleets on their fleet groups (groups found
// by tag and sorted, placeholders shuffled, ships built by the model builder and registered, the
// per-player and initiative registers, the camera's first flight), against instantiating the same
// 24 ship models in a loop; both destroy what they made. And the camera's bounds clamp plus the
// start of a flight, against the same clamp in plain C++ over a vector.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/BattleSetup.h"
#include "Game/BattleFlow/FleetGroupMarker.h"
#include "Game/BattleFlow/UnitPlaceholder.h"
#include "Game/BattleUnits/ShipModelBuilder.h"
#include "Game/Cameras/CameraController.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/ShipExtraData.h"
#include "Game/Toolkit/HashTween.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Reflect.h"

namespace BenchSetup
{
// A behaviour without members or messages: what adding a flight's component costs by itself.
class EmptyFlight : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(EmptyFlight, QuellinEngine::CodeBehaviour);
};
} // namespace BenchSetup

SCRIPT_REFLECT(BenchSetup::EmptyFlight, "BenchSetup");

namespace
{
using Game::BattleManager;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;
template<class T>
using List = System::Collections::Generic::List<T>;

constexpr int32_t kShipsPerFleet = 12;

struct Scene
{
    static inline Ref<BattleManager> manager;
    static inline Ref<Game::CameraController> camera;
    static inline Ref<Game::BattleSetup> setup;
    static inline Ref<scriptrt::Array<Ref<GameObject>>> models;
    static inline VirtualFrameWorld* world = nullptr;
};

Ref<GameObject> FleetGroup(const char* name, float z)
{
    Ref<GameObject> group = GameObject::New(System::String::FromUTF8(name));
    group->set_tag("FleetGroup"_s);
    group->get_transform()->set_position(Vector3{0, 0, z});
    group->AddComponent<Game::FleetGroupMarker>();
    for (int32_t i = 0; i < kShipsPerFleet; ++i)
    {
        Ref<GameObject> slot = GameObject::New("Slot"_s);
        slot->get_transform()->SetParent(group->get_transform(), false);
        slot->get_transform()->set_localPosition(Vector3{float(i % 4) * 200.0f, 0, float(i / 4) * 200.0f});
        Ref<Game::UnitPlaceholder> p = slot->AddComponent<Game::UnitPlaceholder>();
        p->kind = 2;
        p->enabled = true;
        p->preferredSlot = i < 3;
    }
    return group;
}

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-battlesetup");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(true);
        uint32_t tag = TagManager::kFirstUserTag;
        for (const char* name : {"FleetGroup", "ExtraUnit", "PowerUp", "CameraPath", "Waypoint"})
            Scene::world->tags->RegisterDefaultTag(tag++, name);

        Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
        state->gameMode = 1;
        state->turnsByUnit = true;
        state->maxShipsPerTerritory = 24;
        state->matchInfo->flagA = false;
        state->matchInfo->sidesEnabled = scriptrt::Array<bool>::New(2);
        state->matchInfo->sideTexts = scriptrt::Array<Ref<System::String>>::New(2);
        Scene::manager = GameObject::New("Battle"_s)->AddComponent<BattleManager>();
        GameObject::New("Marker"_s);
        GameObject::New("Shot"_s);
        Ref<GameObject> rig = GameObject::New("CameraRig"_s);
        rig->SetActive(false);
        Ref<GameObject> pivot = GameObject::New(Game::CameraController::PivotName());
        pivot->get_transform()->SetParent(rig->get_transform(), false);
        GameObject::New(Game::CameraController::CameraName())
            ->get_transform()
            ->SetParent(pivot->get_transform(), false);
        Scene::camera = rig->AddComponent<Game::CameraController>();
        Scene::camera->rigRoot = rig->get_transform();
        Scene::camera->freeBoundsX = Scene::camera->freeBoundsZ = 4000;
        rig->SetActive(true);

        Ref<Game::ShipModelBuilder> builder = GameObject::New("Builder"_s)->AddComponent<Game::ShipModelBuilder>();
        builder->shipPrefabs = scriptrt::Array<Ref<GameObject>>::New(8);
        Scene::models = scriptrt::Array<Ref<GameObject>>::New(8);
        for (int32_t type = 1; type <= 7; ++type)
        {
            Ref<GameObject> model = GameObject::New("Ship"_s);
            model->get_transform()->set_position(Vector3{0, -10000, 0});
            GameObject::New(Game::ShipModelBuilder::DecorationChildName())
                ->get_transform()
                ->SetParent(model->get_transform(), false);
            model->AddComponent<Game::BattleUnit>();
            (*builder->shipPrefabs)[type] = model;
            (*Scene::models)[type] = model;
        }
        FleetGroup("GroupA", -2500);
        FleetGroup("GroupB", 2500);
        for (int32_t p = 0; p < state->players->get_Count(); ++p)
        {
            Ref<Game::PlayerRecord> player = state->players->get_Item(p);
            player->inBattle = true;
            player->battleShips = List<Ref<Game::ShipData>>::New();
            for (int32_t i = 0; i < kShipsPerFleet; ++i)
            {
                Ref<Game::ShipData> d = Game::ShipData::New();
                d->kind = 2;
                d->typeId = 1 + i % 7;
                d->prefersMarkedSlot = i < 2;
                d->extra = Game::ShipExtraData::New();
                d->extra->cost = 10 + (i * 7 + p) % 80;
                player->battleShips->Add(d);
            }
        }
        Scene::setup = GameObject::New("BattleSetup"_s)->AddComponent<Game::BattleSetup>();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

// A frame, untimed, between iterations, as in play: the camera's flights retire their tweens
// with the engine's deferred destroy, which only a frame carries out.
void Settle(benchmark::State& state)
{
    state.PauseTiming();
    Scene::world->Frame();
    state.ResumeTiming();
}

void DestroyUnits()
{
    Ref<List<Ref<GameObject>>> units = Scene::manager->units;
    for (int32_t i = 0; i < units->get_Count(); ++i)
        QuellinEngine::Object::DestroyImmediate(units->get_Item(i));
    units->Clear();
}

void BM_BattleSetupTwoFleets(benchmark::State& state)
{
    EnsureScene();
    QuellinEngine::Random::set_seed(7);
    for (auto _ : state)
    {
        Settle(state);
        Ref<Game::BattleSetupRoutine> routine = Game::BattleSetupRoutine::New();
        routine->owner = Scene::setup;
        routine->ResetManager();
        routine->PlaceFleets();
        routine->RegisterByPlayer();
        routine->RegisterInitiatives();
        routine->FocusCamera();
        benchmark::DoNotOptimize(Scene::manager->units->get_Count());
        DestroyUnits();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BattleSetupTwoFleets);

void BM_Instantiate24ShipModels(benchmark::State& state)
{
    EnsureScene();
    Ref<List<Ref<GameObject>>> made = List<Ref<GameObject>>::New();
    for (auto _ : state)
    {
        for (int32_t i = 0; i < 2 * kShipsPerFleet; ++i)
            made->Add(QuellinEngine::Object::Instantiate<GameObject>(
                (*Scene::models)[1 + i % 7], Vector3{float(i) * 100.0f, 0, 0}, Quaternion::get_identity()));
        benchmark::DoNotOptimize(made->get_Count());
        for (int32_t i = 0; i < made->get_Count(); ++i)
            QuellinEngine::Object::DestroyImmediate(made->get_Item(i));
        made->Clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Instantiate24ShipModels);

// Timed by its own clock around the clamp and the start alone: the frame between two starts (which
// retires the flight before) would otherwise need the library's pause and resume, whose own cost
// (two process CPU-time reads, about 2 us here) is many times the start being measured.
void BM_CameraClampAndMoveTo(benchmark::State& state)
{
    EnsureScene();
    Ref<Game::CameraController> camera = Scene::camera;
    float x = 0;
    for (auto _ : state)
    {
        Scene::world->Frame();
        x = x > 5000 ? -5000 : x + 37;
        const auto begin = std::chrono::steady_clock::now();
        const Vector3 target = camera->ClampToBounds(Vector3{x, 0, -x});
        camera->MoveTo(target);
        benchmark::DoNotOptimize(target);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraClampAndMoveTo)->UseManualTime();

struct PlainBounds
{
    float x, z;
};

Vector3 PlainClamp(const PlainBounds& b, Vector3 p)
{
    return Vector3{std::clamp(p.x, -1.1f * b.x, 1.1f * b.x), p.y, std::clamp(p.z, -1.1f * b.z, 1.1f * b.z)};
}

void BM_PlainClamp(benchmark::State& state)
{
    const PlainBounds bounds{4000, 4000};
    benchmark::DoNotOptimize(&bounds);
    float x = 0;
    for (auto _ : state)
    {
        x = x > 5000 ? -5000 : x + 37;
        Vector3 target = PlainClamp(bounds, Vector3{x, 0, -x});
        benchmark::DoNotOptimize(target);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainClamp);

// What a flight's start must do at least, in plain form: the bounds clamp, the previous flight's
// behaviour replaced by a new one on the rig (added here empty), and a tween of the rig towards the
// target whose values come from a table prepared once. Timed like the flight start, with a frame
// between two starts that retires the one before.
void BM_EmptyBehaviourAndPreparedTween(benchmark::State& state)
{
    EnsureScene();
    Ref<Game::CameraController> camera = Scene::camera;
    Ref<GameObject> rig = camera->rigRoot->get_gameObject();
    struct Flight
    {
        float x;
        float duration;
    };
    std::vector<Flight> table;
    for (float x = 0; x <= 5000; x += 37)
        table.push_back(Flight{x, std::clamp(std::fabs(x) * 0.01f, 0.5f, 4.0f)});
    size_t next = 0;
    Ref<BenchSetup::EmptyFlight> previous;
    for (auto _ : state)
    {
        Scene::world->Frame();
        const Flight& flight = table[next];
        next = next + 1 == table.size() ? 0 : next + 1;
        const auto begin = std::chrono::steady_clock::now();
        const Vector3 target = camera->ClampToBounds(Vector3{flight.x, 0, -flight.x});
        if (previous != nullptr)
            QuellinEngine::Object::Destroy(Ref<QuellinEngine::Object>(previous));
        previous = rig->AddComponent<BenchSetup::EmptyFlight>();
        Tweening::Tweens::Kill(camera->rigRoot);
        Tweening::Tweens::Move(camera->rigRoot, target, flight.duration);
        benchmark::DoNotOptimize(target);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    Tweening::Tweens::Kill(camera->rigRoot);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyBehaviourAndPreparedTween)->UseManualTime();

// The same tween component a flight starts, stopped and started plainly: the bounds clamp, the
// rig's running tween stopped, and HashTween.MoveTo with only the place and a duration from a
// table prepared once. What a flight adds to this is its own table (ease, step and end callbacks
// by name, the speed-bound rate) and the salvo hand-over check.
void BM_ClampAndPlainHashTweenMoveTo(benchmark::State& state)
{
    EnsureScene();
    Ref<Game::CameraController> camera = Scene::camera;
    Ref<GameObject> rig = camera->rigRoot->get_gameObject();
    std::vector<float> table;
    for (float x = 0; x <= 5000; x += 37)
        table.push_back(x);
    size_t next = 0;
    for (auto _ : state)
    {
        Scene::world->Frame();
        const float x = table[next];
        next = next + 1 == table.size() ? 0 : next + 1;
        const auto begin = std::chrono::steady_clock::now();
        const Vector3 target = camera->ClampToBounds(Vector3{x, 0, -x});
        Game::HashTween::Stop(rig);
        Game::HashTween::MoveTo(rig, target, std::clamp(std::fabs(x) * 0.01f, 0.5f, 4.0f));
        benchmark::DoNotOptimize(target);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    Game::HashTween::Stop(rig);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClampAndPlainHashTweenMoveTo)->UseManualTime();
} // namespace
