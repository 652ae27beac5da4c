// NAT type detection over loopback: a tester on 127.0.0.1 (its second address 127.0.0.2) and a
// client peer with the detection plug-in. One machine has no router in the way, so the real path
// answers "no NAT"; the tester's simulation answers as the path through each class of router
// would, with every probe, report and request on the wire. Every wait is bounded (3 s).
#include "Kits/NetworkingKit/NatTypeDetection.h"
#include "Kits/NetworkingKit/Plugins.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace netkit;

namespace
{
bool Until(const std::function<void()>& step, const std::function<bool()>& done, uint64_t limitMs = 3000)
{
    const uint64_t end = TimeMs() + limitMs;
    while (TimeMs() < end)
    {
        step();
        if (done())
            return true;
        Sleep(1);
    }
    return false;
}

struct Client
{
    explicit Client(bool withPlugin)
    {
        SocketDescriptor socket;
        socket.hostAddress = "127.0.0.1";
        EXPECT_TRUE(peer.Startup(2, 0, socket));
        if (withPlugin)
            peer.AttachPlugin(&detection);
        attached = withPlugin;
    }
    ~Client()
    {
        if (attached)
            peer.DetachPlugin(&detection);
    }
    void Pump()
    {
        while (Packet* p = peer.Receive())
        {
            packets.emplace_back(p->data, p->data + p->length);
            peer.DeallocatePacket(p);
        }
    }
    const std::vector<uint8_t>* Find(uint8_t id) const
    {
        for (const std::vector<uint8_t>& bytes : packets)
            if (!bytes.empty() && bytes[0] == id)
                return &bytes;
        return nullptr;
    }
    Peer peer;
    NatTypeDetectionClient detection;
    bool attached = false;
    std::vector<std::vector<uint8_t>> packets;
};

class NatTypeDetectionServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tester.Start("127.0.0.1", 0, "127.0.0.2"));
        tester.SetProbeWait(100);
    }
    bool Connect(Client& client)
    {
        const Address at = tester.GetAddress();
        return client.peer.Connect("127.0.0.1", at.port, nullptr, 0) &&
               Until(
                   [&] {
                       tester.Update();
                       client.Pump();
                   },
                   [&] { return client.peer.IsConnected(at); });
    }
    // The class the tester answers, or -1 when no answer came.
    int Detect(Client& client)
    {
        if (!client.detection.DetectNATType(tester.GetAddress()))
            return -1;
        Until(
            [&] {
                tester.Update();
                client.Pump();
            },
            [&] { return client.Find(kMsgNatTypeDetectionResult) != nullptr; });
        const std::vector<uint8_t>* result = client.Find(kMsgNatTypeDetectionResult);
        return result != nullptr && result->size() == 2 ? (*result)[1] : -1;
    }
    NatTypeDetectionServer tester;
};
} // namespace

TEST_F(NatTypeDetectionServerTest, AnswersTheClassOfThePath)
{
    struct Case
    {
        const char* path;
        int simulated;
        int answer;
    };
    const Case cases[] = {
        {"loopback, no router", -1, kNatNone},
        {"no router (simulated)", kNatNone, kNatNone},
        {"full cone", kNatFullCone, kNatFullCone},
        {"address-restricted", kNatAddressRestricted, kNatAddressRestricted},
        {"port-restricted", kNatPortRestricted, kNatPortRestricted},
        {"symmetric", kNatSymmetric, kNatSymmetric},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        tester.SimulateNat(c.simulated);
        Client client(true);
        ASSERT_TRUE(Connect(client));
        EXPECT_EQ(Detect(client), c.answer);
        EXPECT_EQ(tester.TestsUnderWay(), 0u) << "a finished test is forgotten";
        // The plug-in keeps its own messages: only the result reached the peer's owner.
        for (const std::vector<uint8_t>& bytes : client.packets)
            EXPECT_TRUE(bytes[0] != kMsgNatTypeProbe && bytes[0] != kMsgNatTypeSendProbe) << int(bytes[0]);
    }
}

TEST_F(NatTypeDetectionServerTest, WithoutASecondAddressAFullConeReadsAsAddressRestricted)
{
    NatTypeDetectionServer single;
    ASSERT_TRUE(single.Start("127.0.0.1", 0, ""));
    single.SetProbeWait(100);
    single.SimulateNat(kNatFullCone);
    Client client(true);
    const Address at = single.GetAddress();
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", at.port, nullptr, 0));
    ASSERT_TRUE(Until(
        [&] {
            single.Update();
            client.Pump();
        },
        [&] { return client.peer.IsConnected(at); }));
    ASSERT_TRUE(client.detection.DetectNATType(at));
    ASSERT_TRUE(Until(
        [&] {
            single.Update();
            client.Pump();
        },
        [&] { return client.Find(kMsgNatTypeDetectionResult) != nullptr; }));
    EXPECT_EQ((*client.Find(kMsgNatTypeDetectionResult))[1], kNatAddressRestricted);
}

TEST_F(NatTypeDetectionServerTest, AClientThatNeverAnswersEndsUnknown)
{
    // A peer without the plug-in asks by hand: the probes it is sent are dropped by its peer and
    // it never sends the last one, so every step runs out.
    tester.SimulateNat(kNatFullCone);
    Client client(false);
    ASSERT_TRUE(Connect(client));
    BitStream request;
    request.Write(static_cast<uint8_t>(kMsgNatTypeRequest));
    request.Write(uint32_t{0x0100007Fu});
    request.Write(uint16_t{1});
    ASSERT_TRUE(client.peer.Send(&request, kPriorityHigh, kReliableOrdered, 0, tester.GetAddress(), false));
    ASSERT_TRUE(Until(
        [&] {
            tester.Update();
            client.Pump();
        },
        [&] { return client.Find(kMsgNatTypeDetectionResult) != nullptr; }));
    EXPECT_EQ((*client.Find(kMsgNatTypeDetectionResult))[1], kNatUnknown);
    EXPECT_EQ(client.Find(kMsgNatTypeProbe), nullptr) << "probes never reach a peer that did not ask for them";
    ASSERT_NE(client.Find(kMsgNatTypeSendProbe), nullptr) << "the last step's request came as a packet";
}

TEST_F(NatTypeDetectionServerTest, RefusesWhatCannotBeATest)
{
    // Not attached, or not connected to the tester: nothing is asked.
    NatTypeDetectionClient loose;
    EXPECT_FALSE(loose.DetectNATType(tester.GetAddress()));
    Client client(true);
    EXPECT_FALSE(client.detection.DetectNATType(tester.GetAddress()));

    // A malformed request gets no answer; a report or a disconnection of a test never begun
    // changes nothing; then a proper request still works.
    ASSERT_TRUE(Connect(client));
    const uint8_t shortRequest[] = {kMsgNatTypeRequest, 1, 2};
    const uint8_t strayReport[] = {kMsgNatTypeProbeSeen, 1, 2, 3, 4, 5, 6, 7, 8};
    client.peer.Send(shortRequest, sizeof(shortRequest), kPriorityHigh, kReliableOrdered, 0, tester.GetAddress(),
                     false);
    client.peer.Send(strayReport, sizeof(strayReport), kPriorityHigh, kReliableOrdered, 0, tester.GetAddress(), false);
    Until(
        [&] {
            tester.Update();
            client.Pump();
        },
        [] { return false; }, 300);
    EXPECT_EQ(client.Find(kMsgNatTypeDetectionResult), nullptr);
    EXPECT_EQ(tester.TestsUnderWay(), 0u);
    EXPECT_EQ(Detect(client), kNatNone);
}

TEST_F(NatTypeDetectionServerTest, OnlyTheTesterMayAskForAProbe)
{
    // Another connected peer asks the client to send a probe to a port of its choice: the plug-in
    // takes the request and sends nothing there.
    const int watch = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(watch, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(local);
    ASSERT_EQ(::bind(watch, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    ASSERT_EQ(::getsockname(watch, reinterpret_cast<sockaddr*>(&local), &size), 0);

    Client client(true);
    Client other(false);
    ASSERT_TRUE(Connect(client));
    ASSERT_TRUE(client.detection.DetectNATType(tester.GetAddress()));
    client.peer.SetMaximumIncomingConnections(1);
    ASSERT_TRUE(other.peer.Connect("127.0.0.1", client.peer.LocalPort(), nullptr, 0));
    Address clientAddress;
    clientAddress.SetBinaryAddress("127.0.0.1");
    clientAddress.port = client.peer.LocalPort();
    ASSERT_TRUE(Until(
        [&] {
            client.Pump();
            other.Pump();
        },
        [&] { return other.peer.IsConnected(clientAddress); }));
    BitStream ask;
    ask.Write(static_cast<uint8_t>(kMsgNatTypeSendProbe));
    ask.Write(static_cast<uint16_t>(ntohs(local.sin_port)));
    ask.Write(uint64_t{42});
    ASSERT_TRUE(other.peer.Send(&ask, kPriorityHigh, kReliableOrdered, 0, clientAddress, false));
    ASSERT_TRUE(Until(
        [&] {
            client.Pump();
            other.Pump();
            tester.Update();
        },
        [&] { return client.Find(kMsgNatTypeDetectionResult) != nullptr; }));
    Until(
        [&] {
            client.Pump();
            other.Pump();
        },
        [] { return false; }, 200);
    uint8_t datagram[64];
    EXPECT_LT(::recv(watch, datagram, sizeof(datagram), 0), 0) << "no probe went to the port the other peer named";
    EXPECT_EQ(client.Find(kMsgNatTypeSendProbe), nullptr) << "the plug-in kept the request";
    ::close(watch);
}
