// quellin-masterserver as a child on 127.0.0.1: a host registers, a lister finds it, SIGTERM
// ends the program with 0. Every wait is bounded (10 s at most; the run takes well under 1 s).
#include "Kits/NetworkingKit/MasterServer.h"
#include "Kits/NetworkingKit/Plugins.h"
#include "Tests/Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace netkit;

TEST(MasterServerProgram, ListsAHostAndStopsOnSigterm)
{
    const fs::path folder =
        fs::path(testing::TempDir()) / (std::string("masterserver-program") + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path portFile = folder / "port";
    std::string comment;
    const int status = RunChildProgram(
        {QUELLIN_MASTERSERVER, "--port", "0", "--port-file", portFile.string()}, folder / "output.txt", folder / "home",
        nullptr, [&](pid_t server) {
            uint16_t port = 0;
            const uint64_t end = TimeMs() + 10000;
            while (port == 0 && TimeMs() < end)
            {
                std::ifstream in(portFile);
                if (!(in >> port))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (port != 0)
            {
                Peer peer;
                SocketDescriptor socket;
                socket.hostAddress = "127.0.0.1";
                LightweightDatabaseClient database;
                if (peer.Startup(2, 0, socket) && peer.Connect("127.0.0.1", port, nullptr, 0))
                {
                    peer.AttachPlugin(&database);
                    Address master;
                    master.SetBinaryAddress("127.0.0.1");
                    master.port = port;
                    bool asked = false;
                    while (TimeMs() < end && comment.empty())
                    {
                        while (Packet* p = peer.Receive())
                        {
                            if (p->data[0] == kMsgConnectionRequestAccepted)
                            {
                                std::vector<CellUpdate> row(1);
                                row[0].columnName = "Comment";
                                row[0].columnType = kCellText;
                                row[0].cell.Set(std::string("hello"));
                                database.UpdateRow("G", "", 1, false, 0, row, master, false);
                            }
                            else if (p->data[0] == 200 && !asked)
                            {
                                database.QueryTable("G", "", master, false);
                                asked = true;
                            }
                            else if (p->data[0] == kMsgDatabaseQueryReply)
                            {
                                Table table;
                                if (ReadPacketStructure(p->data, p->length, table) && table.rows.size() == 1)
                                    comment = table.rows[0].cells[MasterServer::kLeadingColumns].text;
                            }
                            peer.DeallocatePacket(p);
                        }
                        Sleep(2);
                    }
                }
            }
            kill(server, SIGTERM);
        });
    const std::string output = ReadWholeFile(folder / "output.txt");
    EXPECT_EQ(comment, "hello") << output;
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("listening on 127.0.0.1:"), std::string::npos) << output;
    if (!HasFailure())
        fs::remove_all(folder);
}

namespace
{
uint16_t WaitForPort(const fs::path& file, uint64_t end)
{
    uint16_t port = 0;
    while (port == 0 && TimeMs() < end)
    {
        std::ifstream in(file);
        if (!(in >> port))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return port;
}

// Connects a plain peer to 127.0.0.1:`port`, sends `request` once accepted and answers the first
// packet whose identifier is `answer` (empty when none came in time).
std::vector<uint8_t> Ask(uint16_t port, const BitStream& request, uint8_t answer, uint64_t end)
{
    Peer peer;
    SocketDescriptor socket;
    socket.hostAddress = "127.0.0.1";
    if (port == 0 || !peer.Startup(2, 0, socket) || !peer.Connect("127.0.0.1", port, nullptr, 0))
        return {};
    Address service;
    service.SetBinaryAddress("127.0.0.1");
    service.port = port;
    while (TimeMs() < end)
    {
        while (Packet* p = peer.ReceiveIgnoreRPC())
        {
            std::vector<uint8_t> bytes(p->data, p->data + p->length);
            peer.DeallocatePacket(p);
            if (!bytes.empty() && bytes[0] == kMsgConnectionRequestAccepted)
                peer.Send(&request, kPriorityHigh, kReliableOrdered, 0, service, false);
            else if (!bytes.empty() && bytes[0] == answer)
                return bytes;
        }
        Sleep(2);
    }
    return {};
}

// A NAT type detection against the tester at 127.0.0.1:`port`: the answer (108 and the class),
// empty when none came in time.
std::vector<uint8_t> DetectNat(uint16_t port, uint64_t end)
{
    Peer peer;
    NatTypeDetectionClient detection;
    SocketDescriptor socket;
    socket.hostAddress = "127.0.0.1";
    if (port == 0 || !peer.Startup(2, 0, socket))
        return {};
    peer.AttachPlugin(&detection);
    Address tester;
    tester.SetBinaryAddress("127.0.0.1");
    tester.port = port;
    std::vector<uint8_t> answer;
    if (peer.Connect("127.0.0.1", port, nullptr, 0))
        while (answer.empty() && TimeMs() < end)
        {
            while (Packet* p = peer.Receive())
            {
                if (p->length > 0 && p->data[0] == kMsgConnectionRequestAccepted)
                    detection.DetectNATType(tester);
                else if (p->length > 0 && p->data[0] == kMsgNatTypeDetectionResult)
                    answer.assign(p->data, p->data + p->length);
                peer.DeallocatePacket(p);
            }
            Sleep(2);
        }
    peer.DetachPlugin(&detection);
    return answer;
}
} // namespace

// The proxy, the facilitator and the NAT tester beside the master server, each on a port of its
// own: the proxy grants a relay port to a server, the facilitator answers a request for an unknown
// GUID, the NAT tester finds no NAT on loopback.
TEST(MasterServerProgram, RunsTheProxyTheFacilitatorAndTheNatTesterWhenAsked)
{
    const fs::path folder =
        fs::path(testing::TempDir()) / (std::string("masterserver-services") + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<uint8_t> granted, unknown, nat;
    const int status = RunChildProgram(
        {QUELLIN_MASTERSERVER, "--port", "0", "--proxy-port", "0", "--proxy-port-file", (folder / "proxy").string(),
         "--facilitator-port", "0", "--facilitator-port-file", (folder / "facilitator").string(), "--nat-tester-port",
         "0", "--nat-tester-port-file", (folder / "nat").string()},
        folder / "output.txt", folder / "home", nullptr, [&](pid_t server) {
            const uint64_t end = TimeMs() + 10000;
            BitStream init;
            init.Write(uint8_t(136));
            init.Write(int32_t(1));
            granted = Ask(WaitForPort(folder / "proxy", end), init, 136, end);
            BitStream open;
            open.Write(uint8_t(kMsgNatOpenRequest));
            open.Write(uint64_t(12345));
            unknown = Ask(WaitForPort(folder / "facilitator", end), open, kMsgNatTargetNotConnected, end);
            nat = DetectNat(WaitForPort(folder / "nat", end), end);
            kill(server, SIGTERM);
        });
    const std::string output = ReadWholeFile(folder / "output.txt");
    EXPECT_EQ(status, 0) << output;
    ASSERT_EQ(granted.size(), 7u) << output;
    EXPECT_NE((granted[5] << 8) | granted[6], 0) << "a relay port";
    BitStream expected;
    expected.Write(uint8_t(kMsgNatTargetNotConnected));
    expected.Write(uint64_t(12345));
    EXPECT_EQ(unknown, expected.Bytes()) << output;
    EXPECT_NE(output.find("proxy on 127.0.0.1:"), std::string::npos) << output;
    EXPECT_NE(output.find("facilitator on 127.0.0.1:"), std::string::npos) << output;
    EXPECT_EQ(nat, (std::vector<uint8_t>{kMsgNatTypeDetectionResult, kNatNone})) << output;
    EXPECT_NE(output.find("NAT tester on 127.0.0.1:"), std::string::npos) << output;
    if (!HasFailure())
        fs::remove_all(folder);
}
