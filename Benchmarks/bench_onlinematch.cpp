// The online match's two hot paths.
//
// The state check: OnBattleState of an identical 24-unit battle (six texts parsed, compared, no
// warning), against the JSON utility's FromJson of the same six texts alone and against a plain
// loop comparing the same fields of already parsed records with the units.
//
// The shot: SendShot from the match manager through a room server in this process to a kit client
// that hands the call straight back, and the facade's dispatch by name to OnShot writing the
// eleven values into the order; against two kit clients carrying the same eleven values there and
// back.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/BattleSnapshot.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Multiplayer/Client.h"
#include "Kits/Multiplayer/RoomServer.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/Quaternion.h"
#include "scriptrt/GC.h"

namespace
{
using Game::BattleManager;
using Game::MatchNetworkManager;
using Multiplayer::MultiplayerNetwork;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;
using System::String;

constexpr int kUnits = 24;

struct Scene
{
    static inline Ref<BattleManager> manager;
    static inline Ref<MatchNetworkManager> match;
    static inline Ref<scriptrt::Array<Ref<String>>> texts;
};

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-onlinematch");
        Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
        Ref<BattleManager> manager = GameObject::New("Battle"_s)->AddComponent<BattleManager>();
        manager->scores = scriptrt::Array<int32_t>::New(2);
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
            unit->weapons = scriptrt::Array<Ref<Game::Turret>>::New(2);
            for (int k = 0; k < 2; ++k)
            {
                Ref<GameObject> mount = GameObject::New("Gun"_s);
                mount->get_transform()->SetParent(object->get_transform(), false);
                Ref<Game::Turret> turret = mount->AddComponent<Game::Turret>();
                turret->data = Game::WeaponData::New();
                turret->data->condition = Game::WeaponData::kIntact;
                turret->shotsLeft = 1 + k;
                (*unit->weapons)[k] = turret;
            }
            manager->units->Add(object);
            manager->unitComponents->Add(unit);
        }
        state->gameMode = 3;
        Scene::manager = manager;
        Scene::match = GameObject::New("Match"_s)->AddComponent<MatchNetworkManager>();
        Scene::texts = MatchNetworkManager::CaptureBattleState();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_OnBattleStateIdentical24(benchmark::State& state)
{
    EnsureScene();
    Ref<scriptrt::Array<Ref<String>>> t = Scene::texts;
    for (auto _ : state)
        Scene::match->OnBattleState((*t)[0], (*t)[1], (*t)[2], (*t)[3], (*t)[4], (*t)[5]);
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_OnBattleStateIdentical24);

void BM_FromJsonSixTexts24(benchmark::State& state)
{
    EnsureScene();
    Ref<scriptrt::Array<Ref<String>>> t = Scene::texts;
    for (auto _ : state)
    {
        auto a = QuellinEngine::JsonUtility::FromJson<Game::BattleManagerState>((*t)[0]);
        auto b = Game::JsonHelper::ArrayFromJson<Ref<Game::UnitSaveState>>((*t)[1]);
        auto c = Game::JsonHelper::ArrayFromJson<Ref<Game::TurretStateRecord>>((*t)[2]);
        auto d = Game::JsonHelper::ArrayFromJson<Ref<Game::CrateOwnerRecord>>((*t)[3]);
        auto e = Game::JsonHelper::ArrayFromJson<Ref<Game::PlayerUnitIndexes>>((*t)[4]);
        auto f = Game::JsonHelper::ArrayFromJson<int32_t>((*t)[5]);
        benchmark::DoNotOptimize(a.object());
        benchmark::DoNotOptimize(b.object());
        benchmark::DoNotOptimize(c.object());
        benchmark::DoNotOptimize(d.object());
        benchmark::DoNotOptimize(e.object());
        benchmark::DoNotOptimize(f.object());
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_FromJsonSixTexts24);

void BM_PlainCompare24(benchmark::State& state)
{
    EnsureScene();
    Ref<scriptrt::Array<Ref<String>>> t = Scene::texts;
    auto units = Game::JsonHelper::ArrayFromJson<Ref<Game::UnitSaveState>>((*t)[1]);
    auto turrets = Game::JsonHelper::ArrayFromJson<Ref<Game::TurretStateRecord>>((*t)[2]);
    Ref<BattleManager> manager = Scene::manager;
    int differences = 0;
    for (auto _ : state)
    {
        int j = 0;
        for (int32_t i = 0; i < units->get_Length(); ++i)
        {
            Ref<Game::UnitSaveState> r = (*units)[i];
            Ref<Game::BattleUnit> u = manager->unitComponents->get_Item(i);
            Ref<QuellinEngine::Transform> tr = u->get_transform();
            differences += u->data->health != r->health;
            differences += Vector3::SqrMagnitude(tr->get_position() - r->position) >= 9.99999944e-11f;
            differences += tr->get_rotation() != r->rotation;
            differences += u->state != r->state;
            differences += u->data->maxSpeed != r->maxSpeed;
            differences += u->data->turningArc != r->turningArc;
            differences += u->depth != r->depth;
            for (const Ref<Game::Turret>& turret : *u->weapons)
            {
                Ref<Game::TurretStateRecord> tr2 = (*turrets)[j++];
                differences += turret->data->condition != tr2->state;
                differences += turret->shotsLeft != tr2->counter;
            }
        }
        benchmark::DoNotOptimize(differences);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_PlainCompare24);

// ---- The shot ----

struct Net
{
    mp::RoomServer server;
    mp::Client peer;
    std::string room;
};

Net& EnsureRoom()
{
    static Net* net = [] {
        EnsureScene();
        Net* n = new Net();
        n->server.Start("127.0.0.1", 0, nullptr);
        MultiplayerNetwork::SetServerAddress("127.0.0.1"_s, n->server.Port(), "Quellin"_s);
        Game::PlatformModeHolder::get_Instance()->set_Mode(Game::PlatformMode::kMenu);
        Game::BackendClient::get_Instance()->HostGame();
        while (!MultiplayerNetwork::get_inRoom())
        {
            MultiplayerNetwork::Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        n->room = MultiplayerNetwork::get_room()->get_name()->ToUTF8();
        n->peer.Connect("127.0.0.1", n->server.Port(), "Quellin", Game::BackendClient::get_GameVersion()->ToUTF8());
        while (!n->peer.ConnectedAndReady())
            n->peer.Service(1);
        n->peer.JoinRoom(n->room);
        while (!n->peer.InRoom() || MultiplayerNetwork::get_playerList()->get_Length() < 2)
        {
            n->peer.Service(0);
            MultiplayerNetwork::Service();
        }
        Game::PlatformModeHolder::get_Instance()->set_Mode(Game::PlatformMode::kBattleRunning);
        // The shot handed back is the peer's: it runs here in the peer's turn (in this device's
        // own turn the match manager drops a peer's order).
        Scene::manager->onlinePlayerIndex = 1;
        Scene::manager->currentPlayer = 0;
        Scene::manager->UpdateInteractive();
        return n;
    }();
    return *net;
}

void BM_SendShotToOnShot(benchmark::State& state)
{
    Net& net = EnsureRoom();
    Ref<BattleManager> manager = Scene::manager;
    Game::OrderPackage order = Game::OrderPackage::Zeroed(0);
    order.kind = Game::OrderPackage::kNothing; // written into the order; firing it does nothing
    order.heading = 42;
    order.power = 0.5f;
    float heading = 0;
    for (auto _ : state)
    {
        order.heading += 1;
        Scene::match->SendShot(order);
        // The peer hands the call back to the device, unchanged.
        bool back = false;
        while (!back)
        {
            MultiplayerNetwork::Service(); // sends what is queued
            for (mp::Event& e : net.peer.Service(0))
                if (e.kind == mp::EventKind::kRemoteCall && e.call.method == "OnShot")
                {
                    net.peer.SendRemoteCall(e.call.viewId, e.call.method, mp::Protocol::Target::kOthers, 0,
                                            e.call.arguments);
                    back = true;
                }
        }
        net.peer.Service(0);
        while (manager->order.heading != order.heading)
        {
            MultiplayerNetwork::Service();
            net.peer.Service(0);
        }
        heading = manager->order.heading;
    }
    benchmark::DoNotOptimize(heading);
}
BENCHMARK(BM_SendShotToOnShot)->UseRealTime();

void BM_NativeElevenValues(benchmark::State& state)
{
    static Net* net = [] {
        Net* n = new Net();
        n->server.Start("127.0.0.1", 0, nullptr);
        return n;
    }();
    static mp::Client a;
    static bool ready = false;
    if (!ready)
    {
        a.Connect("127.0.0.1", net->server.Port(), "Quellin", "1");
        net->peer.Connect("127.0.0.1", net->server.Port(), "Quellin", "1");
        while (!a.ConnectedAndReady() || !net->peer.ConnectedAndReady())
        {
            a.Service(1);
            net->peer.Service(1);
        }
        mp::RoomOptions options;
        const std::string name = "Native";
        a.CreateRoom(&name, options);
        while (!a.InRoom())
            a.Service(1);
        net->peer.JoinRoom(name);
        while (!net->peer.InRoom() || a.Players().size() < 2)
        {
            a.Service(0);
            net->peer.Service(0);
        }
        ready = true;
    }
    const mp::Vector3 zero{0, 0, 0};
    float heading = 0;
    for (auto _ : state)
    {
        heading += 1;
        std::vector<mp::Value> values{int32_t(0), heading, 0.5f,  0.0f,       zero,
                                      zero,       zero,    false, int32_t(0), std::string("{\"items\":[]}"),
                                      int32_t(0)};
        a.SendRemoteCall(1, "OnShot", mp::Protocol::Target::kOthers, 0, values);
        bool back = false;
        while (!back)
        {
            a.Service(0); // sends what is queued
            for (mp::Event& e : net->peer.Service(0))
                if (e.kind == mp::EventKind::kRemoteCall && e.call.method == "OnShot")
                {
                    net->peer.SendRemoteCall(e.call.viewId, e.call.method, mp::Protocol::Target::kOthers, 0,
                                             e.call.arguments);
                    back = true;
                }
        }
        float received = -1;
        while (received != heading)
        {
            net->peer.Service(0);
            for (mp::Event& e : a.Service(0))
                if (e.kind == mp::EventKind::kRemoteCall)
                    received = *e.call.arguments.at(1).AsFloat();
        }
    }
    benchmark::DoNotOptimize(heading);
}
BENCHMARK(BM_NativeElevenValues)->UseRealTime();
} // namespace
