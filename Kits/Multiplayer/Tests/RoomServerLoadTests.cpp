// The room server under load on loopback: 200 rooms of two kit clients play a minute of battle on
// a virtual clock (the turn holder sends its orders, the turn passes every ten seconds), as fast
// as the loopback carries it. Every order reaches the other player once and in order; once the
// rooms close the server holds no room and no peer, and a second minute of the same leaves the
// process's memory where the first left it. The relay's latency percentiles are printed, never
// asserted: speed goals are the benchmark's (Benchmarks/bench_roomserver.cpp).
#include "Kits/Multiplayer/Client.h"
#include "Kits/Multiplayer/RoomServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace mp;
using namespace mp::Protocol;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kRooms = 200;
constexpr int kVirtualMs = 60000;
constexpr int kTickMs = 50;
constexpr int kTurnMs = 10000;
constexpr int kOrderEveryMs = 250; // four orders a second from the turn holder

// Under AddressSanitizer freed memory waits in its quarantine, so the resident size says nothing
// of what is still held; its leak check at exit says that instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentFollowsTheHeap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentFollowsTheHeap = false;
#else
constexpr bool kResidentFollowsTheHeap = true;
#endif
#else
constexpr bool kResidentFollowsTheHeap = true;
#endif

// The process's resident memory in KiB, from /proc.
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

struct Player
{
    Client client;
    int32_t received = 0; // the next order number expected from the other player
    int32_t duplicatesOrGaps = 0;
};

struct Room
{
    Player players[2];
    int32_t sent[2] = {0, 0};
    // The wall time each order went out, by sender and number.
    std::vector<Clock::time_point> sentAt[2];
};

struct Minute
{
    long residentAfterKiB = 0;
    size_t orders = 0;
    std::vector<double> latencyMs;
    std::string failure;
};

bool PumpUntil(std::vector<std::unique_ptr<Room>>& rooms, const std::function<bool()>& done,
               const std::function<void(Room&, int, Event&)>& onEvent, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done())
    {
        if (Clock::now() > end)
            return false;
        for (auto& room : rooms)
            for (int p = 0; p < 2; ++p)
                for (Event& e : room->players[p].client.Service(0))
                    onEvent(*room, p, e);
    }
    return true;
}

// A battle's orders: the order number, its kind, heading, power and elevation, the target and
// view positions and the shell offsets' text, as the match manager sends a shot.
std::vector<Value> Order(int32_t number)
{
    return {Value(number),
            Value(int32_t(3)),
            Value(float(number % 360)),
            Value(0.5f),
            Value(2.0f),
            Value(Vector3{float(number), 0, 4}),
            Value(Vector3{1, 2, 3}),
            Value("{\"items\":[{\"x\":0.1,\"y\":-0.2},{\"x\":0.3,\"y\":0.0}]}")};
}

void PlayAMinute(RoomServer& server, Minute& out)
{
    std::vector<std::unique_ptr<Room>> rooms;
    for (int r = 0; r < kRooms; ++r)
        rooms.push_back(std::make_unique<Room>());
    auto fail = [&](const std::string& why) { out.failure = why; };
    auto ignore = [](Room&, int, Event&) {};

    for (auto& room : rooms)
        for (Player& player : room->players)
            if (!player.client.Connect("127.0.0.1", server.Port(), "Quellin", "1.0"))
                return fail("connect: " + player.client.LastError());
    auto allReady = [&] {
        for (auto& room : rooms)
            for (Player& player : room->players)
                if (!player.client.ConnectedAndReady())
                    return false;
        return true;
    };
    if (!PumpUntil(rooms, allReady, ignore, std::chrono::seconds(20)))
        return fail("not every client was greeted");
    for (int r = 0; r < kRooms; ++r)
    {
        const std::string name = "battle-" + std::to_string(r);
        RoomOptions two;
        two.maxPlayers = 2;
        rooms[r]->players[0].client.CreateRoom(&name, two);
    }
    auto allIn = [&](int seat) {
        return [&rooms, seat] {
            for (auto& room : rooms)
                if (!room->players[seat].client.InRoom())
                    return false;
            return true;
        };
    };
    if (!PumpUntil(rooms, allIn(0), ignore, std::chrono::seconds(20)))
        return fail("not every room was made");
    for (int r = 0; r < kRooms; ++r)
        rooms[r]->players[1].client.JoinRoom("battle-" + std::to_string(r));
    auto allPaired = [&] {
        for (auto& room : rooms)
            if (room->players[0].client.Players().size() != 2 || room->players[1].client.Players().size() != 2)
                return false;
        return true;
    };
    if (!PumpUntil(rooms, allPaired, ignore, std::chrono::seconds(20)))
        return fail("not every room was joined");
    if (server.RoomCount() != size_t(kRooms))
        return fail("the server holds " + std::to_string(server.RoomCount()) + " rooms");

    // Each order that arrives is the next of its sender, once.
    auto onOrder = [&](Room& room, int p, Event& e) {
        if (e.kind != EventKind::kRemoteCall || e.call.method != "OnShot")
            return;
        Player& player = room.players[p];
        const int32_t* number = e.call.arguments.empty() ? nullptr : e.call.arguments[0].AsInt32();
        if (number == nullptr || *number != player.received || e.call.arguments.size() != 8)
        {
            ++player.duplicatesOrGaps;
            return;
        }
        const std::vector<Clock::time_point>& sentAt = room.sentAt[1 - p];
        if (size_t(*number) < sentAt.size())
            out.latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt[*number]).count());
        ++player.received;
    };

    // The virtual minute: each tick the turn holder of every room sends the orders due, then every
    // client is serviced once.
    for (int now = 0; now < kVirtualMs; now += kTickMs)
    {
        const int holder = (now / kTurnMs) % 2;
        const bool due = now % kOrderEveryMs == 0;
        for (auto& room : rooms)
            if (due)
            {
                const int32_t number = room->sent[holder]++;
                room->sentAt[holder].push_back(Clock::now());
                if (!room->players[holder].client.SendRemoteCall(1, "OnShot", Target::kOthers, 0, Order(number)))
                    return fail("an order was not sent: " + room->players[holder].client.LastError());
            }
        for (auto& room : rooms)
            for (int p = 0; p < 2; ++p)
                for (Event& e : room->players[p].client.Service(0))
                    onOrder(*room, p, e);
    }
    auto allDelivered = [&] {
        for (auto& room : rooms)
            for (int p = 0; p < 2; ++p)
                if (room->players[p].received < room->sent[1 - p])
                    return false;
        return true;
    };
    if (!PumpUntil(rooms, allDelivered, onOrder, std::chrono::seconds(30)))
        return fail("not every order arrived");
    // Anything still on its way would be a duplicate.
    PumpUntil(
        rooms, [] { return false; }, onOrder, std::chrono::seconds(0));
    for (auto& room : rooms)
        for (int p = 0; p < 2; ++p)
        {
            out.orders += size_t(room->sent[p]);
            if (room->players[p].duplicatesOrGaps != 0 || room->players[p].received != room->sent[1 - p])
                return fail("a player got " + std::to_string(room->players[p].received) + " orders in order of " +
                            std::to_string(room->sent[1 - p]) + ", and " +
                            std::to_string(room->players[p].duplicatesOrGaps) + " out of order or twice");
        }

    // The rooms close: the players leave and disconnect, and the server lets go of everything.
    for (auto& room : rooms)
        for (Player& player : room->players)
            player.client.Disconnect();
    auto allGone = [&] {
        for (auto& room : rooms)
            for (Player& player : room->players)
                if (player.client.Connected())
                    return false;
        return true;
    };
    PumpUntil(rooms, allGone, ignore, std::chrono::seconds(10));
    rooms.clear();
    const auto end = Clock::now() + std::chrono::seconds(15);
    while ((server.PeerCount() != 0 || server.RoomCount() != 0) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (server.PeerCount() != 0 || server.RoomCount() != 0)
        return fail("the server still holds " + std::to_string(server.RoomCount()) + " rooms and " +
                    std::to_string(server.PeerCount()) + " peers");
    out.residentAfterKiB = ResidentKiB();
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}
} // namespace

TEST(RoomServer, TwoHundredRoomsRelayAMinuteOfOrdersOnceAndInOrderAndFreeEverythingAfter)
{
    RoomServerSettings settings;
    settings.maxClients = 2 * kRooms + 16;
    RoomServer server(settings);
    std::string error;
    ASSERT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;

    Minute first, second;
    PlayAMinute(server, first);
    ASSERT_EQ(first.failure, "");
    PlayAMinute(server, second);
    ASSERT_EQ(second.failure, "");
    const size_t expected = size_t(kRooms) * (kVirtualMs / kOrderEveryMs);
    EXPECT_EQ(first.orders, expected);
    EXPECT_EQ(second.orders, expected);

    std::printf("[ load ] %d rooms, %zu orders a minute: relay latency p50 %.2f ms, p99 %.2f ms (first minute), "
                "p50 %.2f ms, p99 %.2f ms (second)\n",
                kRooms, expected, Percentile(first.latencyMs, 0.5), Percentile(first.latencyMs, 0.99),
                Percentile(second.latencyMs, 0.5), Percentile(second.latencyMs, 0.99));
    std::printf("[ load ] resident after the first minute's rooms closed %ld KiB, after the second %ld KiB\n",
                first.residentAfterKiB, second.residentAfterKiB);
    // The second minute reuses what the first one freed: 48,000 orders kept by mistake, at even
    // 80 bytes each, would pass this; the allocator's own keeping (about 0.7 MiB here) does not.
    if (kResidentFollowsTheHeap)
    {
        EXPECT_LT(second.residentAfterKiB - first.residentAfterKiB, 4096);
    }
    server.Stop();
}
