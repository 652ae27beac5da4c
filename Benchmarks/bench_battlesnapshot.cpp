// The battle snapshot's biggest part: CaptureUnits over 24 units followed by the JSON utility's
// text of the records, against reading the same values off the same units and writing them with
// RapidJSON directly (the same member names, in the same order).

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/BattleSnapshot.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/Quaternion.h"

namespace
{
using Game::BattleManager;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr int kUnits = 24;

struct Scene
{
    static inline Ref<BattleManager> manager;
};

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-battlesnapshot");
        Ref<BattleManager> manager = GameObject::New("Battle"_s)->AddComponent<BattleManager>();
        for (int i = 0; i < kUnits; ++i)
        {
            Ref<GameObject> object = GameObject::New("Unit"_s);
            Ref<Game::BattleUnit> unit = object->AddComponent<Game::BattleUnit>();
            unit->data = Game::ShipData::New();
            unit->data->kind = Game::ShipData::kShip;
            unit->data->unitId = i;
            unit->data->owner = i % 2;
            unit->data->health = 300 + 17 * i;
            unit->data->maxSpeed = 20 + i % 9;
            unit->data->turningArc = 45 + 15 * (i % 3);
            object->get_transform()->set_position(Vector3{123.25f * i, 0, -2000.5f + 171.75f * i});
            object->get_transform()->set_rotation(Quaternion::Euler(0, 15.0f * i, 0));
            unit->savedHeading = 7.5f * i;
            unit->savedPower = 0.03125f * i;
            unit->hasMoved = i % 2 == 0;
            manager->units->Add(object);
            manager->unitComponents->Add(unit);
        }
        Scene::manager = manager;
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_CaptureUnits24ToJson(benchmark::State& state)
{
    EnsureScene();
    Ref<Game::BattleSnapshotParts> holder = Game::BattleSnapshotParts::New();
    size_t size = 0;
    for (auto _ : state)
    {
        holder->units = Game::BattleSnapshot::CaptureUnits();
        Ref<System::String> text = QuellinEngine::JsonUtility::ToJson(holder);
        size = size_t(text->get_Length());
        benchmark::DoNotOptimize(text.object());
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
    state.counters["chars"] = double(size);
}
BENCHMARK(BM_CaptureUnits24ToJson);

template<class W>
void Vector(W& w, const char* name, Vector3 v)
{
    w.Key(name);
    w.StartObject();
    w.Key("x");
    w.Double(v.x);
    w.Key("y");
    w.Double(v.y);
    w.Key("z");
    w.Double(v.z);
    w.EndObject();
}

void BM_RapidJsonUnits24(benchmark::State& state)
{
    EnsureScene();
    Ref<BattleManager> manager = Scene::manager;
    size_t size = 0;
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        w.StartObject();
        w.Key("units");
        w.StartArray();
        for (int32_t i = 0; i < manager->unitComponents->get_Count(); ++i)
        {
            Ref<Game::BattleUnit> u = manager->unitComponents->get_Item(i);
            Ref<QuellinEngine::Transform> t = u->get_transform();
            w.StartObject();
            w.Key("unitId");
            w.Int(u->data->unitId);
            w.Key("state");
            w.Int(u->state);
            w.Key("health");
            w.Int(u->data->health);
            w.Key("maxSpeed");
            w.Int(u->data->maxSpeed);
            w.Key("turningArc");
            w.Int(u->data->turningArc);
            Vector(w, "position", t->get_position());
            const Quaternion q = t->get_rotation();
            w.Key("rotation");
            w.StartObject();
            w.Key("x");
            w.Double(q.x);
            w.Key("y");
            w.Double(q.y);
            w.Key("z");
            w.Double(q.z);
            w.Key("w");
            w.Double(q.w);
            w.EndObject();
            w.Key("depth");
            w.Int(u->depth);
            w.Key("weaponsBlocked");
            w.Bool(u->weaponsBlocked);
            w.Key("hasMoved");
            w.Bool(u->hasMoved);
            w.Key("outOfActionTurns");
            w.Int(u->outOfActionTurns);
            w.Key("aircraftLaunches");
            w.Int(u->aircraftLaunches);
            w.Key("awaitingTurn");
            w.Bool(u->awaitingTurn);
            w.Key("markFlag");
            w.Bool(u->markFlag);
            w.Key("revealed");
            w.Bool(u->revealed);
            w.Key("savedHeading");
            w.Double(u->savedHeading);
            w.Key("savedPower");
            w.Double(u->savedPower);
            w.Key("savedSpeed");
            w.Double(u->savedSpeed);
            w.Key("hasCollided");
            w.Bool(false);
            w.Key("reservedFlag");
            w.Bool(false);
            w.Key("outOfAreaWarned");
            w.Bool(false);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
        size = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
    state.counters["chars"] = double(size);
}
BENCHMARK(BM_RapidJsonUnits24);
} // namespace
