// The relay proxy against plain peers on 127.0.0.1 standing for a game server and its clients,
// so every relayed message can be checked byte for byte. Every wait is bounded (3 s).
#include "Kits/NetworkingKit/Proxy.h"
#include "Kits/NetworkingKit/TextCompressor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace netkit;

namespace
{
struct Side
{
    Side()
    {
        SocketDescriptor socket;
        socket.hostAddress = "127.0.0.1";
        EXPECT_TRUE(peer.Startup(4, 0, socket));
    }
    void Pump()
    {
        while (Packet* p = peer.ReceiveIgnoreRPC())
        {
            packets.emplace_back(p->data, p->data + p->length);
            reliabilities.push_back(p->reliability);
            peer.DeallocatePacket(p);
        }
    }
    const std::vector<uint8_t>* Find(uint8_t id) const
    {
        for (const auto& p : packets)
            if (!p.empty() && p[0] == id)
                return &p;
        return nullptr;
    }
    Address Here() const { return peer.GetInternalID(); }
    Peer peer;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int> reliabilities;
};

class ProxyServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ProxyOptions options;
        options.port = 0;
        options.firstRelayPort = 40100;
        options.relayPortCount = 2;
        ASSERT_TRUE(proxy.Start(options));
        proxyAddress.SetBinaryAddress("127.0.0.1");
        proxyAddress.port = proxy.Port();
    }
    bool Run(const std::function<bool()>& done, std::vector<Side*> sides)
    {
        const uint64_t end = TimeMs() + 3000;
        while (TimeMs() < end)
        {
            proxy.Update();
            for (Side* s : sides)
                s->Pump();
            if (done())
                return true;
            Sleep(1);
        }
        return false;
    }
    void Connect(Side& side, const char* password = nullptr)
    {
        ASSERT_TRUE(side.peer.Connect("127.0.0.1", proxy.Port(), password, password ? int(strlen(password)) : 0));
        ASSERT_TRUE(Run([&] { return side.Find(kMsgConnectionRequestAccepted) != nullptr; }, {&side}));
    }
    void Send(Side& side, const BitStream& s)
    {
        side.peer.Send(&s, kPriorityHigh, kReliableOrdered, 0, proxyAddress, false);
    }
    // A server granted its relay port.
    uint16_t RegisterServer(Side& server)
    {
        Connect(server);
        BitStream init;
        init.Write(uint8_t(kMsgProxyServerInit));
        init.Write(int32_t(1));
        Send(server, init);
        EXPECT_TRUE(Run([&] { return server.Find(kMsgProxyServerInit) != nullptr; }, {&server}));
        const std::vector<uint8_t>* answer = server.Find(kMsgProxyServerInit);
        if (answer == nullptr || answer->size() != 7)
            return 0;
        return uint16_t((*answer)[5] << 8 | (*answer)[6]);
    }
    static BitStream ClientInit(const Address& target, const std::string& password)
    {
        BitStream s;
        s.Write(uint8_t(kMsgProxyClientInit));
        s.Write(int32_t(1));
        s.Write(InvertedAddressWord(target));
        s.Write(target.port);
        s.WriteBit(!password.empty());
        if (!password.empty())
        {
            s.Write(uint64_t(password.size()));
            s.WriteBytes(reinterpret_cast<const uint8_t*>(password.data()), password.size());
        }
        s.WriteBit(false);
        s.Write(int32_t(1));
        return s;
    }
    static std::vector<uint8_t> Header(uint8_t id, const Address& client)
    {
        BitStream s;
        s.Write(id);
        s.Write(InvertedAddressWord(client));
        s.Write(client.port);
        return s.Bytes();
    }
    Address RelayTarget(uint16_t relayPort) const
    {
        Address a = proxyAddress;
        a.port = relayPort;
        return a;
    }

    ProxyServer proxy;
    Address proxyAddress;
};

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST_F(ProxyServerTest, RelaysBetweenAServerAndItsClientBothWays)
{
    Side server, client;
    const uint16_t relayPort = RegisterServer(server);
    EXPECT_EQ(relayPort, 40100);
    Connect(client);
    Send(client, ClientInit(RelayTarget(relayPort), "harbour"));
    ASSERT_TRUE(Run([&] { return server.Find(kMsgProxyRelayed) != nullptr; }, {&server, &client}));

    // [135][client][131][proxy version 1][client version 1][password follows][the password]
    BitStream init;
    init.Write(uint8_t(kMsgClientInit));
    init.Write(int32_t(1));
    init.Write(int32_t(1));
    init.WriteBit(true);
    TextCompressor::EncodeString("harbour", 256, init);
    EXPECT_EQ(*server.Find(kMsgProxyRelayed), Concat(Header(kMsgProxyRelayed, client.Here()), init.Bytes()));
    ASSERT_EQ(proxy.Clients().size(), 1u);
    server.packets.clear();
    server.reliabilities.clear();

    // The client's call goes to the server as it was sent, behind the relay header; a state
    // message loses its marker 133.
    const std::vector<uint8_t> call = {kMsgRpc, 1, 2, 3};
    const std::vector<uint8_t> state = {kMsgProxyStateMarker, kMsgTimestamp, 0, 0, 0, 0, 0, 0, 0, 9, 127, 5};
    client.peer.Send(call.data(), call.size(), kPriorityHigh, kReliableOrdered, 0, proxyAddress, false);
    client.peer.Send(state.data(), state.size(), kPriorityHigh, kUnreliableSequenced, 0, proxyAddress, false);
    ASSERT_TRUE(Run([&] { return server.packets.size() >= 2; }, {&server, &client}));
    EXPECT_EQ(server.packets[0], Concat(Header(kMsgProxyRelayed, client.Here()), call));
    EXPECT_EQ(server.packets[1],
              Concat(Header(kMsgProxyRelayed, client.Here()), std::vector<uint8_t>(state.begin() + 1, state.end())));
    // Each keeps the reliability it came with.
    EXPECT_EQ(server.reliabilities[0], kReliableOrdered);
    EXPECT_EQ(server.reliabilities[1], kUnreliableSequenced);

    // The server's message for the client reaches it unwrapped; one for an address that is not
    // its client goes nowhere.
    Address stranger = client.Here();
    stranger.port = static_cast<uint16_t>(stranger.port + 1);
    const std::vector<uint8_t> stray = Concat(Header(kMsgRelayHeader, stranger), {129, 7});
    const std::vector<uint8_t> reply = Concat(Header(kMsgRelayHeader, client.Here()), {129, 1, 2});
    server.peer.Send(stray.data(), stray.size(), kPriorityHigh, kReliableOrdered, 0, proxyAddress, false);
    server.peer.Send(reply.data(), reply.size(), kPriorityHigh, kReliableOrdered, 0, proxyAddress, false);
    ASSERT_TRUE(Run([&] { return client.Find(129) != nullptr; }, {&server, &client}));
    EXPECT_EQ(*client.Find(129), (std::vector<uint8_t>{129, 1, 2}));
    // A moment for a stray copy to arrive.
    const uint64_t settle = TimeMs() + 100;
    Run([&] { return TimeMs() >= settle; }, {&server, &client});
    size_t count129 = 0;
    for (const auto& p : client.packets)
        count129 += !p.empty() && p[0] == 129;
    EXPECT_EQ(count129, 1u);

    // The client leaving reaches the server as a relayed 19.
    server.packets.clear();
    client.peer.CloseConnection(proxyAddress, true);
    ASSERT_TRUE(Run([&] { return server.Find(kMsgProxyRelayed) != nullptr; }, {&server, &client}));
    EXPECT_EQ(*server.Find(kMsgProxyRelayed),
              Concat(Header(kMsgProxyRelayed, client.Here()), {kMsgDisconnectionNotification}));
    EXPECT_TRUE(proxy.Clients().empty());
}

TEST_F(ProxyServerTest, RefusesClientsItCannotPlaceAndRunsOutOfRelayPorts)
{
    Side a, b, c;
    EXPECT_EQ(RegisterServer(a), 40100);
    EXPECT_EQ(RegisterServer(b), 40101);
    EXPECT_EQ(RegisterServer(c), 0) << "two relay ports only";
    EXPECT_EQ(proxy.Servers().size(), 2u);

    struct Case
    {
        const char* what;
        std::function<BitStream()> init;
    };
    const Case cases[] = {
        {"no such server", [&] { return ClientInit(RelayTarget(40555), ""); }},
        {"cut short",
         [] {
             BitStream s;
             s.Write(uint8_t(kMsgProxyClientInit));
             s.Write(int32_t(1));
             return s;
         }},
        {"password longer than its bits",
         [] {
             BitStream s;
             s.Write(uint8_t(kMsgProxyClientInit));
             s.Write(int32_t(1));
             s.Write(uint32_t(0));
             s.Write(uint16_t(1));
             s.WriteBit(true);
             s.Write(uint64_t(1) << 40);
             return s;
         }},
    };
    for (const Case& k : cases)
    {
        Side client;
        Connect(client);
        Send(client, k.init());
        EXPECT_TRUE(Run([&] { return client.Find(kMsgDisconnectionNotification) != nullptr; }, {&client})) << k.what;
        EXPECT_NE(client.Find(kMsgConnectionAttemptFailed), nullptr) << k.what;
    }
}

TEST_F(ProxyServerTest, AServerThatRefusesOrLeavesClosesItsClients)
{
    Side server, refused, kept;
    const uint16_t relayPort = RegisterServer(server);
    Connect(refused);
    Connect(kept);
    Send(refused, ClientInit(RelayTarget(relayPort), "wrong"));
    Send(kept, ClientInit(RelayTarget(relayPort), ""));
    ASSERT_TRUE(
        Run([&] { return proxy.Clients().size() == 2 && server.packets.size() >= 2; }, {&server, &refused, &kept}));

    // The server's refusal reaches the client, which is then closed.
    const std::vector<uint8_t> no = Concat(Header(kMsgRelayHeader, refused.Here()), {kMsgInvalidPassword});
    server.peer.Send(no.data(), no.size(), kPriorityHigh, kReliableOrdered, 0, proxyAddress, false);
    ASSERT_TRUE(
        Run([&] { return refused.Find(kMsgDisconnectionNotification) != nullptr; }, {&server, &refused, &kept}));
    EXPECT_NE(refused.Find(kMsgInvalidPassword), nullptr);

    // The server leaving takes the remaining client's connection with it.
    server.peer.CloseConnection(proxyAddress, true);
    ASSERT_TRUE(Run([&] { return kept.Find(kMsgDisconnectionNotification) != nullptr; }, {&server, &refused, &kept}));
    EXPECT_TRUE(proxy.Servers().empty());
    EXPECT_TRUE(proxy.Clients().empty());
}
