// Multiplayer kit benchmarks.
//
// Row 1: 10,000 remote calls of 64 bytes of arguments from client A to client B (target: the
// others) through a room server on 127.0.0.1 in this process, timed until B has all of them,
// against the same 10,000 packets of the same size sent by a plain ENet host to a plain ENet echo
// host and back. Both cross loopback twice and take one thread hop through a serving thread; the
// room path also encodes, checks and relays each message. Items are calls (packets).
// Beside it, the same calls through a plain ENet relay host to a third host with each hop's codec
// work done in plain form (the row's reference), and the same packets without any codec: the room
// path's three hosts without its protocol.
//
// Row 2: 10,000 received calls of three arguments (an int, a float, a Vector3), each decoded from
// its message and its arguments made script values, dispatched by method name through a
// MultiplayerView to the marked method of a component on the view's object (the method found
// once per name and class), against the same decoding followed by the same method called through
// the runtime's invoke with the method record in hand. Items are calls.

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Kits/Multiplayer/Client.h"
#include "Kits/Multiplayer/RoomServer.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Box.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Reflect.h"

namespace MultiplayerBench
{
// The receiver: the marked method the calls name.
class Gunnery : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Gunnery, QuellinEngine::CodeBehaviour);

public:
    void Fire(int32_t salvo, float bearing, QuellinEngine::Vector3 aim)
    {
        shots += salvo;
        sum += bearing + aim.x;
    }
    int32_t shots;
    float sum;
};
} // namespace MultiplayerBench

SCRIPT_REFLECT(MultiplayerBench::Gunnery, "MultiplayerBench", SCRIPT_FIELD(shots), SCRIPT_FIELD(sum),
               SCRIPT_METHOD(Fire, SCRIPT_ATTR(Multiplayer::RemoteCallAttribute)));

namespace
{
constexpr int kCalls = 10000;
constexpr size_t kArgumentBytes = 64;

void Pump(std::vector<mp::Client*> clients, int& received, int want)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received < want && std::chrono::steady_clock::now() < end)
        for (mp::Client* c : clients)
            for (const mp::Event& e : c->Service(0))
                received += e.kind == mp::EventKind::kRemoteCall ? 1 : 0;
}

bool WaitFor(mp::Client& client, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end)
        client.Service(1);
    return done();
}

void BM_RemoteCallsThroughTheRoomServer(benchmark::State& state)
{
    mp::RoomServer server;
    if (!server.Start("127.0.0.1", 0))
        return state.SkipWithError("no room server");
    mp::Client a, b;
    a.Connect("127.0.0.1", server.Port(), "Quellin", "1.0");
    b.Connect("127.0.0.1", server.Port(), "Quellin", "1.0");
    if (!WaitFor(a, [&] { return a.ConnectedAndReady(); }) || !WaitFor(b, [&] { return b.ConnectedAndReady(); }))
        return state.SkipWithError("no connection");
    const std::string room = "bench";
    a.CreateRoom(&room, mp::RoomOptions());
    WaitFor(a, [&] { return a.InRoom(); });
    b.JoinRoom(room);
    WaitFor(b, [&] { return b.InRoom(); });
    const std::vector<mp::Value> arguments = {mp::Value(std::vector<uint8_t>(kArgumentBytes, 7))};
    for (auto _ : state)
    {
        int received = 0;
        for (int i = 0; i < kCalls; ++i)
        {
            a.SendRemoteCall(1, "Hit", mp::Protocol::Target::kOthers, 0, arguments);
            if ((i & 63) == 63)
                a.Service(0);
        }
        Pump({&a, &b}, received, kCalls);
        if (received != kCalls)
            return state.SkipWithError("calls lost");
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_RemoteCallsThroughTheRoomServer)->Unit(benchmark::kMillisecond)->UseRealTime();

// Takes every event the host has without waiting; returns the packets received (and freed).
int DrainReceived(ENetHost* host)
{
    ENetEvent event;
    int received = 0;
    int result = enet_host_service(host, &event, 0);
    while (result > 0)
    {
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
        {
            enet_packet_destroy(event.packet);
            ++received;
        }
        result = enet_host_check_events(host, &event);
    }
    return received;
}

void BM_PlainEnetEchoRoundTrip(benchmark::State& state)
{
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* echo = enet_host_create(&address, 4, 1, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(echo->socket, &bound);
    std::atomic<bool> stop{false};
    std::thread echoThread([&] {
        while (!stop.load())
        {
            ENetEvent event;
            int result = enet_host_service(echo, &event, 5);
            while (result > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ENetPacket* back =
                        enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE);
                    enet_peer_send(event.peer, 0, back);
                    enet_packet_destroy(event.packet);
                }
                result = enet_host_check_events(echo, &event);
            }
        }
    });
    ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
    bound.host = address.host;
    ENetPeer* peer = enet_host_connect(client, &bound, 1, 0);
    ENetEvent event;
    bool connected = false;
    for (int i = 0; i < 500 && !connected; ++i)
        connected = enet_host_service(client, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT;
    const std::vector<uint8_t> payload(kArgumentBytes + 16, 7); // about a call message's size
    int received = 0;
    auto drain = [&] { received += DrainReceived(client); };
    for (auto _ : state)
    {
        received = 0;
        for (int i = 0; i < kCalls; ++i)
        {
            enet_peer_send(peer, 0, enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
            if ((i & 63) == 63)
                drain();
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (received < kCalls && std::chrono::steady_clock::now() < end)
            drain();
        if (received != kCalls)
            state.SkipWithError("packets lost");
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    stop = true;
    echoThread.join();
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(client);
    enet_host_destroy(echo);
    enet_deinitialize();
}
BENCHMARK(BM_PlainEnetEchoRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// The room path's network work without the room: client A sends each packet to a relay host on
// its own thread, which forwards it to client B, a third host, as the room server forwards a call
// to the others. With the protocol, each hop also does the codec work the room path must do, in
// plain form: A encodes the call, the relay decodes and checks it and encodes the received form,
// B decodes that into its values. What is left between that and the room path is the client's and
// the server's own bookkeeping: peers, rooms, targets, events and the server's lock.
void RunPlainRelay(benchmark::State& state, bool protocol)
{
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* relay = enet_host_create(&address, 4, 1, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(relay->socket, &bound);
    bound.host = address.host;
    std::atomic<bool> stop{false};
    std::atomic<ENetPeer*> sender{nullptr}, receiver{nullptr};
    std::atomic<bool> relayFailed{false};
    std::vector<uint8_t> relayed;
    std::thread relayThread([&] {
        while (!stop.load())
        {
            ENetEvent event;
            int result = enet_host_service(relay, &event, 5);
            while (result > 0)
            {
                if (event.type == ENET_EVENT_TYPE_CONNECT)
                {
                    // The first to connect sends, the second receives.
                    ENetPeer* none = nullptr;
                    if (!sender.compare_exchange_strong(none, event.peer))
                        receiver = event.peer;
                }
                else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    const uint8_t* data = event.packet->data;
                    size_t size = event.packet->dataLength;
                    if (protocol)
                    {
                        std::optional<mp::Protocol::Message> in = mp::Protocol::Decode(data, size);
                        auto* call = in ? std::get_if<mp::Protocol::RemoteCall>(&*in) : nullptr;
                        if (call == nullptr)
                            relayFailed = true;
                        else
                            mp::Protocol::EncodeInto(
                                mp::Protocol::Message(mp::Protocol::RemoteCallReceived{
                                    1, call->viewId, std::move(call->method), std::move(call->arguments)}),
                                relayed);
                        data = relayed.data();
                        size = relayed.size();
                    }
                    if (ENetPeer* to = receiver.load())
                        enet_peer_send(to, 0, enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE));
                    enet_packet_destroy(event.packet);
                }
                result = enet_host_check_events(relay, &event);
            }
        }
    });
    ENetHost* a = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetHost* b = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetEvent event;
    auto connect = [&](ENetHost* host) {
        ENetPeer* peer = enet_host_connect(host, &bound, 1, 0);
        bool connected = false;
        for (int i = 0; i < 500 && !connected; ++i)
            connected = enet_host_service(host, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT;
        return connected ? peer : nullptr;
    };
    // The relay sees a connection only once the client has acknowledged it: keep servicing.
    auto settle = [&](ENetHost* host, std::atomic<ENetPeer*>& seen) {
        for (int i = 0; i < 500 && seen.load() == nullptr; ++i)
            enet_host_service(host, &event, 1);
        return seen.load() != nullptr;
    };
    ENetPeer* toRelay = connect(a);
    const bool ready = toRelay != nullptr && settle(a, sender) && connect(b) != nullptr && settle(b, receiver);
    const std::vector<uint8_t> payload(kArgumentBytes + 16, 7); // about a call message's size
    const mp::Protocol::Message call(mp::Protocol::RemoteCall{
        1, "Hit", mp::Protocol::Target::kOthers, 0, {mp::Value(std::vector<uint8_t>(kArgumentBytes, 7))}});
    std::vector<uint8_t> encoded;
    int received = 0;
    auto pump = [&](ENetHost* host) {
        if (!protocol)
            return void(received += DrainReceived(host));
        ENetEvent in;
        int result = enet_host_service(host, &in, 0);
        while (result > 0)
        {
            if (in.type == ENET_EVENT_TYPE_RECEIVE)
            {
                std::optional<mp::Protocol::Message> message =
                    mp::Protocol::Decode(in.packet->data, in.packet->dataLength);
                received += message && std::holds_alternative<mp::Protocol::RemoteCallReceived>(*message) ? 1 : 0;
                benchmark::DoNotOptimize(message);
                enet_packet_destroy(in.packet);
            }
            result = enet_host_check_events(host, &in);
        }
    };
    auto send = [&] {
        if (!protocol)
            return enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE);
        mp::Protocol::EncodeInto(call, encoded);
        return enet_packet_create(encoded.data(), encoded.size(), ENET_PACKET_FLAG_RELIABLE);
    };
    for (auto _ : state)
    {
        if (!ready)
        {
            state.SkipWithError("no connection");
            break;
        }
        received = 0;
        for (int i = 0; i < kCalls; ++i)
        {
            enet_peer_send(toRelay, 0, send());
            if ((i & 63) == 63)
                pump(a);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (received < kCalls && std::chrono::steady_clock::now() < end)
        {
            pump(a);
            pump(b);
        }
        if (received != kCalls || relayFailed.load())
            state.SkipWithError("packets lost");
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    stop = true;
    relayThread.join();
    enet_host_destroy(a);
    enet_host_destroy(b);
    enet_host_destroy(relay);
    enet_deinitialize();
}
void BM_PlainEnetRelayThreeHosts(benchmark::State& state)
{
    RunPlainRelay(state, false);
}
BENCHMARK(BM_PlainEnetRelayThreeHosts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainEnetRelayWithTheProtocol(benchmark::State& state)
{
    RunPlainRelay(state, true);
}
BENCHMARK(BM_PlainEnetRelayWithTheProtocol)->Unit(benchmark::kMillisecond)->UseRealTime();

using scriptrt::Ref;
using ObjectArray = scriptrt::Array<Ref<System::Object>>;

// The 10,000 messages as they come off the wire.
const std::vector<std::vector<uint8_t>>& ReceivedCalls()
{
    static const std::vector<std::vector<uint8_t>> messages = [] {
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < kCalls; ++i)
        {
            mp::Protocol::RemoteCallReceived call;
            call.senderActor = 2;
            call.viewId = 1;
            call.method = "Fire";
            call.arguments = {mp::Value(int32_t(i % 4)), mp::Value(float(i)), mp::Value(mp::Vector3{1, 2, 3})};
            out.push_back(mp::Protocol::Encode(call));
        }
        return out;
    }();
    return messages;
}

// One message decoded and its arguments made script values: the work both rows share.
Ref<ObjectArray> DecodeArguments(const std::vector<uint8_t>& bytes, std::string* method)
{
    std::optional<mp::Protocol::Message> message = mp::Protocol::Decode(bytes.data(), bytes.size());
    auto& call = std::get<mp::Protocol::RemoteCallReceived>(*message);
    *method = std::move(call.method);
    Ref<ObjectArray> arguments = ObjectArray::New(3);
    (*arguments)[0] = scriptrt::Box(*call.arguments[0].AsInt32());
    (*arguments)[1] = scriptrt::Box(*call.arguments[1].AsFloat());
    const mp::Vector3& v = *call.arguments[2].AsVector3();
    (*arguments)[2] = scriptrt::Box(QuellinEngine::Vector3(v.x, v.y, v.z));
    return arguments;
}

struct Ship
{
    Ref<QuellinEngine::GameObject> object;
    Ref<MultiplayerBench::Gunnery> gunnery;
    Ref<Multiplayer::MultiplayerView> view;
};

Ship& TheShip()
{
    static Ship ship = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        Ship s;
        s.object = QuellinEngine::GameObject::New("Ship"_s);
        s.gunnery = s.object->AddComponent<MultiplayerBench::Gunnery>();
        s.view = s.object->AddComponent<Multiplayer::MultiplayerView>();
        s.view->set_viewID(1);
        return s;
    }();
    return ship;
}

void BM_DispatchThroughTheView(benchmark::State& state)
{
    Ship& ship = TheShip();
    const auto& messages = ReceivedCalls();
    std::string method;
    for (auto _ : state)
        for (const std::vector<uint8_t>& bytes : messages)
        {
            Ref<ObjectArray> arguments = DecodeArguments(bytes, &method);
            ship.view->Receive(System::String::FromUTF8(method), arguments, 2);
        }
    if (ship.gunnery->shots == 0)
        state.SkipWithError("no call ran");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DispatchThroughTheView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeAndInvoke(benchmark::State& state)
{
    Ship& ship = TheShip();
    const auto& messages = ReceivedCalls();
    const scriptrt::MethodInfo* fire = scriptrt::FindMethodWithFlags(MultiplayerBench::Gunnery::Class(), "Fire", 3, 0);
    if (fire == nullptr)
        return state.SkipWithError("no method");
    std::string method;
    for (auto _ : state)
        for (const std::vector<uint8_t>& bytes : messages)
        {
            Ref<ObjectArray> arguments = DecodeArguments(bytes, &method);
            System::Object* exception = nullptr;
            scriptrt::RuntimeInvokeBoxed(fire, ship.gunnery.object(),
                                         reinterpret_cast<System::Object**>(arguments->data()), &exception);
        }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DecodeAndInvoke)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
