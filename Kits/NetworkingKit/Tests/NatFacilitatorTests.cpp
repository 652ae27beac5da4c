// NAT punch-through over 127.0.0.1: a facilitator and plain peers with the punch-through plug-in,
// standing for a game server and a client. There is no address translation on one machine, so
// what is checked is the message flow (request, the addresses each side is told, the pings
// and pongs, the outcome messages); every wait is bounded (3 s).
#include "Kits/NetworkingKit/Facilitator.h"
#include "Kits/NetworkingKit/Plugins.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace netkit;

namespace
{
struct Member
{
    Member()
    {
        SocketDescriptor socket;
        socket.hostAddress = "127.0.0.1";
        EXPECT_TRUE(peer.Startup(4, 0, socket));
        peer.SetMaximumIncomingConnections(2);
        peer.AttachPlugin(&nat);
    }
    ~Member() { peer.DetachPlugin(&nat); }
    void Pump()
    {
        while (Packet* p = peer.ReceiveIgnoreRPC())
        {
            packets.push_back({std::vector<uint8_t>(p->data, p->data + p->length), p->systemAddress, p->guid});
            peer.DeallocatePacket(p);
        }
    }
    struct Got
    {
        std::vector<uint8_t> bytes;
        Address from;
        PeerGuid guid;
    };
    const Got* Find(uint8_t id) const
    {
        for (const Got& g : packets)
            if (!g.bytes.empty() && g.bytes[0] == id)
                return &g;
        return nullptr;
    }
    Peer peer;
    NatPunchthroughClient nat;
    std::vector<Got> packets;
};

class NatFacilitatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(facilitator.Start("127.0.0.1", 0));
        address.SetBinaryAddress("127.0.0.1");
        address.port = facilitator.Port();
    }
    bool Run(const std::function<bool()>& done, std::vector<Member*> members, uint64_t ms = 3000)
    {
        const uint64_t end = TimeMs() + ms;
        while (TimeMs() < end)
        {
            facilitator.Update();
            for (Member* m : members)
                m->Pump();
            if (done())
                return true;
            Sleep(1);
        }
        return false;
    }
    void Join(Member& m)
    {
        ASSERT_TRUE(m.peer.Connect("127.0.0.1", facilitator.Port(), nullptr, 0));
        const size_t before = facilitator.Members().size();
        ASSERT_TRUE(Run(
            [&] { return m.Find(kMsgConnectionRequestAccepted) && facilitator.Members().size() == before + 1; }, {&m}));
    }
    NatFacilitator facilitator;
    Address address;
};
} // namespace

TEST_F(NatFacilitatorTest, BothSidesPunchThroughToEachOther)
{
    Member server, client;
    Join(server);
    Join(client);
    const PeerGuid serverGuid = server.peer.GetGuidFromSystemAddress(kUnassignedAddress);
    const PeerGuid clientGuid = client.peer.GetGuidFromSystemAddress(kUnassignedAddress);
    ASSERT_TRUE(client.nat.OpenNAT(serverGuid, address));
    ASSERT_TRUE(
        Run([&] { return client.Find(kMsgNatPunchthroughSucceeded) && server.Find(kMsgNatPunchthroughSucceeded); },
            {&server, &client}));
    // The client initiated (byte 1 set) and hears of the server's address; the server of the client's.
    const Member::Got* mine = client.Find(kMsgNatPunchthroughSucceeded);
    EXPECT_EQ(mine->bytes, (std::vector<uint8_t>{74, 1}));
    EXPECT_EQ(mine->from, server.peer.GetInternalID());
    EXPECT_EQ(mine->guid, serverGuid);
    const Member::Got* theirs = server.Find(kMsgNatPunchthroughSucceeded);
    EXPECT_EQ(theirs->bytes, (std::vector<uint8_t>{74, 0}));
    EXPECT_EQ(theirs->from, client.peer.GetInternalID());
    EXPECT_EQ(theirs->guid, clientGuid);
    // The facilitator's notices and the pongs were the plug-ins' own.
    EXPECT_EQ(client.Find(kMsgNatConnectAt), nullptr);
    EXPECT_EQ(client.Find(kMsgPong), nullptr);
    // After the punch the client connects to the server directly.
    ASSERT_TRUE(client.peer.Connect(mine->from.ToString(false), mine->from.port, nullptr, 0));
    EXPECT_TRUE(Run(
        [&] {
            return client.packets.size() > 0 && client.packets.back().bytes[0] == kMsgConnectionRequestAccepted &&
                   client.packets.back().from == server.peer.GetInternalID();
        },
        {&server, &client}));
}

TEST_F(NatFacilitatorTest, FailuresArriveAsTheirMessages)
{
    Member client;
    Join(client);
    // A GUID nobody connected with: 69 and the GUID.
    PeerGuid nobody;
    nobody.g = 4242;
    ASSERT_TRUE(client.nat.OpenNAT(nobody, address));
    ASSERT_TRUE(Run([&] { return client.Find(kMsgNatTargetNotConnected) != nullptr; }, {&client}));
    EXPECT_EQ(client.Find(kMsgNatTargetNotConnected)->bytes, (std::vector<uint8_t>{69, 0, 0, 0, 0, 0, 0, 0x10, 0x92}));

    // A target that stops answering after the facilitator placed it: no pong, 73 with the
    // initiator bit once the attempt's time is up.
    Member server;
    Join(server);
    const PeerGuid serverGuid = server.peer.GetGuidFromSystemAddress(kUnassignedAddress);
    client.packets.clear();
    client.nat.SetAttemptTime(300);
    server.peer.DetachPlugin(&server.nat);
    ASSERT_TRUE(client.nat.OpenNAT(serverGuid, address));
    // The facilitator answers before the server goes quiet.
    ASSERT_TRUE(Run([&] { return server.Find(kMsgNatConnectAt) != nullptr; }, {&server, &client}));
    server.peer.Shutdown(0);
    ASSERT_TRUE(Run([&] { return client.Find(kMsgNatPunchthroughFailed) != nullptr; }, {&client}));
    EXPECT_EQ(client.Find(kMsgNatPunchthroughFailed)->bytes, (std::vector<uint8_t>{73, 0x80}));
    EXPECT_EQ(client.Find(kMsgNatPunchthroughFailed)->guid, serverGuid);

    // A facilitator that never answers: the request itself times out the same way.
    facilitator.Stop();
    client.packets.clear();
    PeerGuid later;
    later.g = 7;
    client.nat.OpenNAT(later, address);
    ASSERT_TRUE(Run([&] { return client.Find(kMsgNatPunchthroughFailed) != nullptr; }, {&client}));
    EXPECT_EQ(client.Find(kMsgNatPunchthroughFailed)->guid, later);
}
