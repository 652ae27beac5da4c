// quellin-masterserver as a child on 127.0.0.1: a host registers, a lister finds it, SIGTERM
// ends the program with 0. Every wait is bounded (10 s at most; the run takes well under 1 s).
#include "Kits/NetworkingKit/MasterServer.h"
#include "Kits/NetworkingKit/Plugins.h"
#include "Tests/Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace netkit;

TEST(MasterServerProgram, ListsAHostAndStopsOnSigterm)
{
    const fs::path folder = fs::path(testing::TempDir()) / "masterserver-program";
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
}
