// Peers on 127.0.0.1 in one process; every wait is bounded (a few seconds at most).
#include "Kits/NetworkingKit/Peer.h"
#include "Kits/NetworkingKit/Plugins.h"
#include "Kits/NetworkingKit/TextCompressor.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace netkit;

namespace
{
struct Received
{
    uint8_t id = 0;
    std::vector<uint8_t> bytes;
    Address from;
    PeerGuid guid;
};

class Station
{
public:
    explicit Station(unsigned maxIncoming)
    {
        SocketDescriptor socket;
        socket.hostAddress = "127.0.0.1";
        EXPECT_TRUE(peer.Startup(8, 0, socket));
        peer.SetMaximumIncomingConnections(maxIncoming);
    }
    void Pump()
    {
        while (Packet* packet = peer.Receive())
        {
            Received r;
            r.id = packet->length > 0 ? packet->data[0] : 0;
            r.bytes.assign(packet->data, packet->data + packet->length);
            r.from = packet->systemAddress;
            r.guid = packet->guid;
            log.push_back(r);
            peer.DeallocatePacket(packet);
        }
    }
    bool Saw(uint8_t id) const
    {
        for (const Received& r : log)
            if (r.id == id)
                return true;
        return false;
    }
    Address Here() const
    {
        Address a = peer.GetInternalID();
        return a;
    }
    Peer peer;
    std::vector<Received> log;
};

bool PumpUntil(std::vector<Station*> stations, const std::function<bool()>& done, unsigned ms = 3000)
{
    const uint64_t end = TimeMs() + ms;
    while (TimeMs() < end)
    {
        for (Station* s : stations)
            s->Pump();
        if (done())
            return true;
        Sleep(1);
    }
    return false;
}
} // namespace

TEST(Peer, ConnectsSendsOnEveryReliabilityAndDisconnects)
{
    Station server(4), client(0);
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", server.peer.LocalPort(), nullptr, 0));
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] {
        return server.Saw(kMsgNewIncomingConnection) && client.Saw(kMsgConnectionRequestAccepted);
    }));
    const Address serverAddress = client.log.back().from;
    EXPECT_EQ(serverAddress.port, server.peer.LocalPort());
    EXPECT_TRUE(client.peer.IsConnected(serverAddress));
    EXPECT_EQ(client.peer.GetGuidFromSystemAddress(serverAddress),
              server.peer.GetGuidFromSystemAddress(kUnassignedAddress));
    EXPECT_EQ(client.peer.GetExternalID(serverAddress).port, client.peer.LocalPort());

    for (int reliability : {kUnreliableSequenced, kReliable, kReliableOrdered})
    {
        const uint8_t message[3] = {200, static_cast<uint8_t>(reliability), 9};
        ASSERT_TRUE(client.peer.Send(message, 3, kPriorityHigh, reliability, 0, serverAddress, false));
    }
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] {
        int count = 0;
        for (const Received& r : server.log)
            count += r.id == 200 ? 1 : 0;
        return count == 3;
    }));
    for (const Received& r : server.log)
    {
        if (r.id == 200)
        {
            EXPECT_EQ(r.guid, client.peer.GetGuidFromSystemAddress(kUnassignedAddress));
        }
    }

    const Address clientAddress = server.log.front().from;
    server.peer.CloseConnection(clientAddress, true);
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return client.Saw(kMsgDisconnectionNotification); }));
    EXPECT_FALSE(server.Saw(kMsgDisconnectionNotification)) << "closing on purpose reports nothing locally";
    EXPECT_FALSE(client.peer.IsConnected(serverAddress));
}

TEST(Peer, RefusesAWrongPasswordAndAFullServer)
{
    Station server(1), first(0), second(0), wrong(0);
    server.peer.SetIncomingPassword("sesame", 6);
    wrong.peer.Connect("127.0.0.1", server.peer.LocalPort(), "sesamE", 6);
    first.peer.Connect("127.0.0.1", server.peer.LocalPort(), "sesame", 6);
    ASSERT_TRUE(PumpUntil({&server, &first, &wrong},
                          [&] { return wrong.Saw(kMsgInvalidPassword) && first.Saw(kMsgConnectionRequestAccepted); }));
    EXPECT_FALSE(wrong.Saw(kMsgConnectionRequestAccepted));
    second.peer.Connect("127.0.0.1:" + std::to_string(server.peer.LocalPort()), 1, "sesame", 6);
    ASSERT_TRUE(PumpUntil({&server, &first, &second}, [&] { return second.Saw(kMsgNoFreeIncomingConnections); }));
    EXPECT_EQ(server.peer.NumberOfConnections(), 1u);
}

TEST(Peer, ConnectingTwiceAnswersAlreadyConnected)
{
    Station server(2), client(0);
    client.peer.Connect("127.0.0.1", server.peer.LocalPort(), nullptr, 0);
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return client.Saw(kMsgConnectionRequestAccepted); }));
    EXPECT_TRUE(client.peer.Connect("localhost", server.peer.LocalPort(), nullptr, 0));
    client.Pump();
    EXPECT_TRUE(client.Saw(kMsgAlreadyConnected));
}

TEST(Peer, RunsRemoteProcedureCallsByNameWithTheirTimeStamp)
{
    Station server(2), client(0);
    std::vector<std::string> calls;
    uint64_t stamp = 0;
    server.peer.RegisterAsRemoteProcedureCall("Hail", [&](RPCParameters* p) {
        BitStream args(p->input, (p->numberOfBitsOfData + 7) / 8);
        args.SetBitCount(p->numberOfBitsOfData);
        int32_t value = 0;
        bool flag = false;
        args.Read(value);
        args.Read(flag);
        calls.push_back(std::string(p->functionName) + ":" + std::to_string(value) + (flag ? "+" : "-") +
                        std::to_string(p->numberOfBitsOfData));
        stamp = p->remoteTimestamp;
    });
    client.peer.Connect("127.0.0.1", server.peer.LocalPort(), nullptr, 0);
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return client.Saw(kMsgConnectionRequestAccepted); }));
    const Address serverAddress = client.log.back().from;
    BitStream args;
    args.Write(int32_t(42));
    args.Write(true);
    const uint64_t when = 123456789;
    ASSERT_TRUE(client.peer.RPC("Hail", &args, kPriorityHigh, kReliableOrdered, 0, serverAddress, false, &when));
    ASSERT_TRUE(client.peer.RPC("Unknown", &args, kPriorityHigh, kReliableOrdered, 0, serverAddress, false, nullptr));
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return !calls.empty(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"Hail:42+33"});
    EXPECT_EQ(stamp, when);
}

TEST(Peer, HandleRPCPacketRefusesMalformedCalls)
{
    Peer peer;
    int runs = 0;
    peer.RegisterAsRemoteProcedureCall("A", [&](RPCParameters*) { ++runs; });
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a call", {12}},
        {"cut time stamp", {27, 0, 0, 0}},
        {"time stamp, no call", {27, 0, 0, 0, 0, 0, 0, 0, 1, 12}},
        {"cut name", {11, 0x00}},
        {"name past the end", {11, 0x00, 0x09, 'A'}},
        {"empty name", {11, 0x00, 0x00, 0, 0, 0, 0}},
        {"unregistered", {11, 0x00, 0x01, 'B', 0, 0, 0, 0}},
        {"argument bits past the end", {11, 0x00, 0x01, 'A', 0, 0, 0, 9, 0xFF}},
        {"cut argument length", {11, 0x00, 0x01, 'A', 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_NE(peer.HandleRPCPacket(c.bytes.data(), c.bytes.size(), kUnassignedAddress), nullptr) << c.name;
    EXPECT_EQ(runs, 0);
    const std::vector<uint8_t> good = {11, 0x00, 0x01, 'A', 0, 0, 0, 8, 0xFF};
    EXPECT_EQ(peer.HandleRPCPacket(good.data(), good.size(), kUnassignedAddress), nullptr);
    EXPECT_EQ(runs, 1);
}

TEST(Peer, AnswersAnUnconnectedPingWithAPong)
{
    Station target(0), pinger(0);
    ASSERT_TRUE(pinger.peer.Ping("127.0.0.1", target.peer.LocalPort(), false));
    ASSERT_TRUE(PumpUntil({&target, &pinger}, [&] { return pinger.Saw(kMsgPong); }));
    EXPECT_EQ(pinger.log.back().from.port, target.peer.LocalPort());
    // A target that accepts nobody stays quiet when asked only for accepting peers.
    pinger.log.clear();
    pinger.peer.Ping("127.0.0.1", target.peer.LocalPort(), true);
    PumpUntil(
        {&target, &pinger}, [&] { return pinger.Saw(kMsgPong); }, 200);
    EXPECT_FALSE(pinger.Saw(kMsgPong));
}

TEST(Peer, FailsAConnectionNobodyAnswersAndPunchThroughCleanly)
{
    Station client(0);
    // A port nobody listens on: the attempt ends with 15 once its (shortened) attempts are spent.
    Station silent(0);
    const uint16_t port = silent.peer.LocalPort();
    silent.peer.Shutdown(0);
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", port, nullptr, 0, 0, 2, 250));
    ASSERT_TRUE(PumpUntil(
        {&client}, [&] { return client.Saw(kMsgConnectionAttemptFailed); }, 8000));

    NatPunchthroughClient nat;
    client.peer.AttachPlugin(&nat);
    PeerGuid target;
    target.g = 99;
    // Without a connection to the facilitator no request leaves: the failure comes at once.
    EXPECT_FALSE(nat.OpenNAT(target, kUnassignedAddress));
    client.Pump();
    ASSERT_TRUE(client.Saw(kMsgNatPunchthroughFailed));
    EXPECT_EQ(client.log.back().bytes, (std::vector<uint8_t>{73, 0x80}));
    EXPECT_EQ(client.log.back().guid, target);
    NatTypeDetectionClient detect;
    EXPECT_FALSE(detect.DetectNATType(kUnassignedAddress));
}

TEST(Peer, DropsDataFromAPeerThatNeverFinishedTheHandShake)
{
    // A raw ENet client that connects but never says hello: its data must not reach the peer.
    Station server(2);
    ENetHost* raw = enet_host_create(nullptr, 1, 3, 0, 0);
    ASSERT_NE(raw, nullptr);
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = server.peer.LocalPort();
    ENetPeer* rawPeer = enet_host_connect(raw, &address, 3, 0);
    bool connected = false;
    const uint64_t end = TimeMs() + 3000;
    while (TimeMs() < end && !connected)
    {
        ENetEvent event;
        while (enet_host_service(raw, &event, 1) > 0)
            connected = connected || event.type == ENET_EVENT_TYPE_CONNECT;
        server.Pump();
    }
    ASSERT_TRUE(connected);
    const uint8_t bogus[] = {0, 127, 1, 2};
    for (uint8_t channel = 0; channel < 3; ++channel)
        enet_peer_send(rawPeer, channel, enet_packet_create(bogus, sizeof(bogus), ENET_PACKET_FLAG_RELIABLE));
    // A hello cut in half.
    const uint8_t cut[] = {1, 0, 0};
    enet_peer_send(rawPeer, 0, enet_packet_create(cut, sizeof(cut), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(raw);
    const uint64_t settle = TimeMs() + 300;
    while (TimeMs() < settle)
    {
        ENetEvent event;
        while (enet_host_service(raw, &event, 1) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        server.Pump();
    }
    EXPECT_TRUE(server.log.empty());
    enet_host_destroy(raw);
}
