// The connection tester against a fake tester (a plain kit peer on 127.0.0.1) and against the
// kit's NAT type tester, the echo request and its checksum, the ping worker (127.0.0.1 only;
// skipped where the ICMP socket is refused) and the local address. Waits are bounded (3 s; 15 s
// for a connection to a tester that is not there, which runs out its attempts).
#include "Kits/NetworkingKit/NatTypeDetection.h"
#include "Kits/NetworkingKit/Peer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Tests/Support/StoredRecords.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <thread>

namespace
{
// A tester that answers what the test says once the tester's peer asks.
struct FakeTester
{
    FakeTester()
    {
        netkit::SocketDescriptor socket;
        socket.hostAddress = "127.0.0.1";
        EXPECT_TRUE(peer.Startup(4, 0, socket));
        peer.SetMaximumIncomingConnections(4);
        address.SetBinaryAddress("127.0.0.1");
        address.port = peer.LocalPort();
    }
    void Pump()
    {
        while (netkit::Packet* p = peer.Receive())
        {
            if (p->length > 0 && p->data[0] == netkit::kMsgNewIncomingConnection && answer.size() > 0)
                from = p->systemAddress;
            if (p->length > 0 && p->data[0] == netkit::kMsgNatTypeRequest)
                natRequested = true;
            if (p->length >= 5 && p->data[0] == NetworkManager::kConnectionTestRequest)
            {
                requested = true;
                peer.Send(answer.data(), answer.size(), 1, 3, 0, p->systemAddress, false);
            }
            peer.DeallocatePacket(p);
        }
    }
    netkit::Peer peer;
    netkit::Address address;
    netkit::Address from;
    std::vector<uint8_t> answer;
    bool requested = false;
    bool natRequested = false;
};

class Scope
{
public:
    Scope() : net(NewObject<NetworkManager>())
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, net);
        EXPECT_EQ(net->InitializeServer(2, 0, false, "127.0.0.1"), 0);
    }
    ~Scope()
    {
        net->Disconnect(0, true);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        DestroyObjectCheckedDelayed(net, false);
    }
    NetworkManager* net;
};

bool Until(const std::function<void()>& step, const std::function<bool()>& done)
{
    const uint64_t end = netkit::TimeMs() + 3000;
    while (netkit::TimeMs() < end)
    {
        step();
        if (done())
            return true;
        netkit::Sleep(1);
    }
    return false;
}
} // namespace

TEST(ConnectionTester, ReportsWhatTheTesterAnswers)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> answer;
        int32_t status;
    };
    const Case cases[] = {
        {"public address reached", {254}, 3},   {"NAT class 0", {108, 0}, 2}, {"NAT class 1", {108, 1}, 7},
        {"NAT class 2", {108, 2}, 8},           {"NAT class 3", {108, 3}, 5}, {"NAT class 4", {108, 4}, 6},
        {"an invalid NAT class", {108, 5}, -2},
    };
    for (const Case& c : cases)
    {
        Scope scope;
        FakeTester tester;
        tester.answer = c.answer;
        ConnectionTester test(*scope.net, tester.address);
        ASSERT_TRUE(test.Start(2)) << c.name;
        int32_t status = -1;
        ASSERT_TRUE(Until(
            [&] {
                tester.Pump();
                status = test.Update();
            },
            [&] { return status != -1; }))
            << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_TRUE(tester.requested) << c.name;
        EXPECT_EQ(test.TestMode(), 0) << c.name;
    }
}

TEST(ConnectionTester, ATestThatTimesOutKeepsReportingAnError)
{
    Scope scope;
    FakeTester tester; // never answers: nothing to send back
    ConnectionTester test(*scope.net, tester.address);
    ASSERT_TRUE(test.Start(2));
    test.SetStartTime(std::time(nullptr) - 61);
    EXPECT_EQ(test.Update(), -2);
    EXPECT_EQ(test.Update(), -2);
    EXPECT_EQ(test.TestMode(), 0);
    // A NAT test the tester never answers times out the same way.
    ConnectionTester nat(*scope.net, tester.address);
    ASSERT_TRUE(nat.Start(1));
    ASSERT_TRUE(Until(
        [&] {
            tester.Pump();
            nat.Update();
        },
        [&] { return tester.natRequested; }));
    EXPECT_EQ(nat.Update(), -1) << "no answer yet";
    nat.SetStartTime(std::time(nullptr) - 61);
    EXPECT_EQ(nat.Update(), -2);
    EXPECT_EQ(nat.Update(), -2);
    EXPECT_EQ(nat.TestMode(), 0);
}

// The NAT test against the kit's tester on loopback: the real path (no router between two
// processes of one machine) and the tester's answers as each class of router would give them,
// then a tester that is not there.
TEST(ConnectionTester, TheNatTestReportsTheClassTheTesterFinds)
{
    struct Case
    {
        const char* path;
        int simulated;
        int32_t status;
    };
    const Case cases[] = {
        {"loopback", -1, 2},
        {"full cone", netkit::kNatFullCone, 7},
        {"address-restricted", netkit::kNatAddressRestricted, 8},
        {"port-restricted", netkit::kNatPortRestricted, 5},
        {"symmetric", netkit::kNatSymmetric, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Scope scope;
        netkit::NatTypeDetectionServer server;
        ASSERT_TRUE(server.Start("127.0.0.1", 0, "127.0.0.2"));
        server.SetProbeWait(100);
        server.SimulateNat(c.simulated);
        ConnectionTester test(*scope.net, server.GetAddress());
        ASSERT_TRUE(test.Start(1));
        int32_t status = -1;
        ASSERT_TRUE(Until(
            [&] {
                server.Update();
                status = test.Update();
            },
            [&] { return status != -1; }));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(test.TestMode(), 0);
    }

    // Nothing listens where the tester should be: the connection fails and the test with it.
    Scope scope;
    netkit::Address nowhere;
    {
        netkit::NatTypeDetectionServer gone;
        ASSERT_TRUE(gone.Start("127.0.0.1", 0, ""));
        nowhere = gone.GetAddress();
    }
    ConnectionTester test(*scope.net, nowhere);
    ASSERT_TRUE(test.Start(1));
    int32_t status = -1;
    const uint64_t end = netkit::TimeMs() + 15000;
    while (status == -1 && netkit::TimeMs() < end)
    {
        status = test.Update();
        netkit::Sleep(5);
    }
    EXPECT_EQ(status, -2);
}

TEST(PingTime, TheEchoRequestSumsToAllOnes)
{
    uint8_t request[64];
    BuildEchoRequest(request, false);
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[8], 'X');
    EXPECT_EQ(request[62], 'X');
    EXPECT_EQ(request[63], 0);
    uint32_t sum = 0;
    for (int i = 0; i < 64; i += 2)
        sum += static_cast<uint32_t>(request[i]) << 8 | request[i + 1];
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    EXPECT_EQ(sum, 0xFFFFu);
    // An odd last byte is added as the high half of a word.
    const uint8_t odd[3] = {0x01, 0x02, 0x03};
    EXPECT_EQ(InternetChecksum(odd, 3), static_cast<uint16_t>(~(0x0102 + 0x0300)));
    BuildEchoRequest(request, true);
    EXPECT_EQ(request[0], 128);
    EXPECT_EQ(request[2] | request[3], 0);
}

TEST(PingTime, AnEmptyAddressFinishesAtOnce)
{
    PingTime* ping = new PingTime("");
    ping->Retain(); // the worker's
    PingThreadMain(ping);
    EXPECT_EQ(ping->GetTime(), -1);
    EXPECT_FALSE(ping->IsDone());
    ping->Release();
}

TEST(PingTime, MeasuresTheLoopbackAddress)
{
    const int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (probe < 0)
        GTEST_SKIP() << "this process may not open an ICMP socket (\"Cannot open socket\")";
    close(probe);
    Scope scope;
    PingTime* ping = new PingTime("127.0.0.1");
    scope.net->QueuePing(ping);
    ASSERT_TRUE(Until([&] { scope.net->NetworkUpdate(); }, [&] { return ping->IsDone(); }));
    EXPECT_GE(ping->GetTime(), 0);
    scope.net->WaitForPingWorker();
    ping->Release();
}

TEST(LocalAddress, FallsBackToTheInterfacesAndThenToZeros)
{
    // The probe route leaves from the loopback address here.
    EXPECT_FALSE(GetLocalIP().empty());
    SetInterfaceLister([](std::vector<InterfaceAddress>& out) {
        out.push_back({"lo", "127.0.0.1"});
        out.push_back({"bad", ""});
        out.push_back({"eth0", "10.1.2.3"});
        return true;
    });
    EXPECT_EQ(GetInternalIPv4Addresses(), std::vector<std::string>{"10.1.2.3"});
    SetInterfaceLister([](std::vector<InterfaceAddress>&) { return false; });
    EXPECT_TRUE(GetInternalIPv4Addresses().empty());
    SetInterfaceLister(nullptr);
}
