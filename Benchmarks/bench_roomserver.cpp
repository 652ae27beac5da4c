// Room server benchmark: many rooms at once.
//
// 100,000 battle actions (remote calls of a shot's values, about 90 bytes a message) relayed from
// one player to the other in each of 200 rooms of two, through a room server on 127.0.0.1 in this
// process: each round every room's sender sends one action and every client is serviced once,
// until every receiver has had its 500. Against a plain ENet host on its own thread relaying the
// same message bytes between the same 400 peers, each packet from a pair's first peer forwarded
// to its second, without rooms, protocol or client events. Both cross loopback twice and take one
// hop through the serving thread. Items are actions.

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Multiplayer/Client.h"
#include "Kits/Multiplayer/RoomServer.h"

namespace
{
constexpr int kRooms = 200;
constexpr int kActions = 100000;
constexpr int kRounds = kActions / kRooms;

std::vector<mp::Value> Shot(int32_t number)
{
    return {mp::Value(number),
            mp::Value(int32_t(3)),
            mp::Value(90.0f),
            mp::Value(0.5f),
            mp::Value(2.0f),
            mp::Value(mp::Vector3{1, 0, 4}),
            mp::Value(mp::Vector3{1, 2, 3}),
            mp::Value("{\"items\":[{\"x\":0.1,\"y\":-0.2}]}")};
}

bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pump();
    }
    return true;
}

// Every room's second peer has heard all the rounds its first peer sent.
bool EveryRoomHeard(const std::vector<int>& received, int rooms, int rounds)
{
    for (int r = 0; r < rooms; ++r)
        if (received[2 * r + 1] < rounds)
            return false;
    return true;
}

void BM_ActionsThroughTheRoomServer(benchmark::State& state)
{
    mp::RoomServerSettings settings;
    settings.maxClients = 2 * kRooms + 8;
    mp::RoomServer server(settings);
    if (!server.Start("127.0.0.1", 0))
        return state.SkipWithError("no room server");
    std::vector<std::unique_ptr<mp::Client>> clients;
    std::vector<int> received(2 * kRooms, 0);
    for (int i = 0; i < 2 * kRooms; ++i)
    {
        clients.push_back(std::make_unique<mp::Client>());
        clients.back()->Connect("127.0.0.1", server.Port(), "Quellin", "1.0");
    }
    auto pump = [&] {
        for (int i = 0; i < 2 * kRooms; ++i)
            for (const mp::Event& e : clients[i]->Service(0))
                received[i] += e.kind == mp::EventKind::kRemoteCall ? 1 : 0;
    };
    auto all = [&](const std::function<bool(mp::Client&)>& test, int from, int step) {
        return [&clients, test, from, step] {
            for (size_t i = size_t(from); i < clients.size(); i += size_t(step))
                if (!test(*clients[i]))
                    return false;
            return true;
        };
    };
    if (!PumpUntil(pump, all([](mp::Client& c) { return c.ConnectedAndReady(); }, 0, 1)))
        return state.SkipWithError("no connection");
    for (int r = 0; r < kRooms; ++r)
    {
        const std::string name = "room-" + std::to_string(r);
        mp::RoomOptions two;
        two.maxPlayers = 2;
        clients[2 * r]->CreateRoom(&name, two);
    }
    if (!PumpUntil(pump, all([](mp::Client& c) { return c.InRoom(); }, 0, 2)))
        return state.SkipWithError("no rooms");
    for (int r = 0; r < kRooms; ++r)
        clients[2 * r + 1]->JoinRoom("room-" + std::to_string(r));
    if (!PumpUntil(pump, all([](mp::Client& c) { return c.Players().size() == 2; }, 0, 1)))
        return state.SkipWithError("rooms not joined");
    const std::vector<mp::Value> shot = Shot(7);

    for (auto _ : state)
    {
        std::fill(received.begin(), received.end(), 0);
        for (int round = 0; round < kRounds; ++round)
        {
            for (int r = 0; r < kRooms; ++r)
                clients[2 * r]->SendRemoteCall(1, "OnShot", mp::Protocol::Target::kOthers, 0, shot);
            pump();
        }
        if (!PumpUntil(pump, [&] { return EveryRoomHeard(received, kRooms, kRounds); }))
            return state.SkipWithError("actions lost");
    }
    state.SetItemsProcessed(state.iterations() * kActions);
    clients.clear();
    server.Stop();
}
BENCHMARK(BM_ActionsThroughTheRoomServer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same peers and bytes through a host that only forwards, from each pair's first peer to its
// second.
void BM_PlainEnetRelayBetweenThePairs(benchmark::State& state)
{
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* relay = enet_host_create(&address, 2 * kRooms + 8, 1, 0, 0);
    relay->maximumPacketSize = 1024 * 1024;
    ENetAddress bound{};
    enet_socket_get_address(relay->socket, &bound);
    bound.host = address.host;
    // Each peer's first packet is its number; from then on a pair's first peer's packets go to its
    // second.
    std::atomic<bool> stop{false};
    std::atomic<int> named{0};
    std::thread relayThread([&] {
        std::vector<ENetPeer*> byNumber(2 * kRooms, nullptr);
        while (!stop.load())
        {
            ENetEvent event;
            int result = enet_host_service(relay, &event, 5);
            while (result > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    if (event.peer->data == nullptr)
                    {
                        int32_t number = -1;
                        if (event.packet->dataLength == sizeof(number))
                            std::memcpy(&number, event.packet->data, sizeof(number));
                        if (number >= 0 && number < 2 * kRooms)
                        {
                            byNumber[size_t(number)] = event.peer;
                            event.peer->data = &byNumber[size_t(number)];
                            ++named;
                        }
                    }
                    else
                    {
                        const size_t number = size_t(static_cast<ENetPeer**>(event.peer->data) - byNumber.data());
                        if (ENetPeer* to = number % 2 == 0 ? byNumber[number + 1] : nullptr)
                            enet_peer_send(to, 0,
                                           enet_packet_create(event.packet->data, event.packet->dataLength,
                                                              ENET_PACKET_FLAG_RELIABLE));
                    }
                    enet_packet_destroy(event.packet);
                }
                result = enet_host_check_events(relay, &event);
            }
        }
    });
    std::vector<ENetHost*> hosts;
    std::vector<ENetPeer*> peers;
    std::vector<int> received(2 * kRooms, 0);
    bool connected = true;
    for (int i = 0; i < 2 * kRooms && connected; ++i)
    {
        hosts.push_back(enet_host_create(nullptr, 1, 1, 0, 0));
        peers.push_back(enet_host_connect(hosts.back(), &bound, 1, 0));
        ENetEvent event;
        connected = false;
        for (int t = 0; t < 500 && !connected; ++t)
            connected = enet_host_service(hosts.back(), &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT;
        const int32_t number = i;
        if (connected)
            enet_peer_send(peers.back(), 0, enet_packet_create(&number, sizeof(number), ENET_PACKET_FLAG_RELIABLE));
    }
    // The room path's message for the same action, as its sender writes it.
    const std::vector<uint8_t> payload =
        mp::Protocol::Encode(mp::Protocol::RemoteCall{1, "OnShot", mp::Protocol::Target::kOthers, 0, Shot(7)});
    auto pump = [&] {
        for (int i = 0; i < 2 * kRooms; ++i)
        {
            ENetEvent event;
            int result = enet_host_service(hosts[i], &event, 0);
            while (result > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    enet_packet_destroy(event.packet);
                    ++received[i];
                }
                result = enet_host_check_events(hosts[i], &event);
            }
        }
    };
    connected = connected && PumpUntil(pump, [&] { return named.load() == 2 * kRooms; });
    if (!connected)
        state.SkipWithError("no connection");
    for (auto _ : state)
    {
        if (!connected)
            break;
        std::fill(received.begin(), received.end(), 0);
        for (int round = 0; round < kRounds; ++round)
        {
            for (int r = 0; r < kRooms; ++r)
                enet_peer_send(peers[2 * r], 0,
                               enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
            pump();
        }
        if (!PumpUntil(pump, [&] { return EveryRoomHeard(received, kRooms, kRounds); }))
        {
            state.SkipWithError("packets lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kActions);
    stop = true;
    relayThread.join();
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        enet_peer_disconnect_now(peers[i], 0);
        enet_host_destroy(hosts[i]);
    }
    enet_host_destroy(relay);
    enet_deinitialize();
}
BENCHMARK(BM_PlainEnetRelayBetweenThePairs)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
