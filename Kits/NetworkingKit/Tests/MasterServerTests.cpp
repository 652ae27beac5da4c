// The master server in process, hosts and a lister as peers on 127.0.0.1; waits bounded by 3 s.
#include "Kits/NetworkingKit/MasterServer.h"
#include "Kits/NetworkingKit/Plugins.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace netkit;

namespace
{
struct Client
{
    Client()
    {
        SocketDescriptor socket;
        socket.hostAddress = "127.0.0.1";
        EXPECT_TRUE(peer.Startup(4, 0, socket));
        peer.AttachPlugin(&database);
    }
    void Pump()
    {
        while (Packet* packet = peer.Receive())
        {
            packets.emplace_back(packet->data, packet->data + packet->length);
            peer.DeallocatePacket(packet);
        }
    }
    const std::vector<uint8_t>* Find(uint8_t id) const
    {
        for (const auto& p : packets)
            if (!p.empty() && p[0] == id)
                return &p;
        return nullptr;
    }
    Peer peer;
    LightweightDatabaseClient database;
    std::vector<std::vector<uint8_t>> packets;
    Address server;
};

bool PumpAll(MasterServer& master, std::vector<Client*> clients, const std::function<bool()>& done)
{
    const uint64_t end = TimeMs() + 3000;
    while (TimeMs() < end)
    {
        master.Update();
        for (Client* c : clients)
            c->Pump();
        if (done())
            return true;
        Sleep(1);
    }
    return false;
}

void Join(MasterServer& master, Client& client)
{
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", master.Port(), nullptr, 0));
    ASSERT_TRUE(PumpAll(master, {&client}, [&] { return client.Find(kMsgConnectionRequestAccepted) != nullptr; }));
    client.server.SetBinaryAddress("127.0.0.1");
    client.server.port = master.Port();
    client.packets.clear();
}

std::vector<CellUpdate> HostRow(const std::string& name, double players)
{
    std::vector<CellUpdate> row(8);
    const char* names[] = {"NAT",  "Game name", "Connected players", "Player limit", "Password protected", "IP address",
                           "Port", "Comment"};
    const CellType types[] = {kCellNumeric, kCellText,   kCellNumeric, kCellNumeric,
                              kCellNumeric, kCellBinary, kCellNumeric, kCellText};
    for (int i = 0; i < 8; ++i)
    {
        row[i].columnName = names[i];
        row[i].columnType = types[i];
    }
    row[0].cell.Set(0.0);
    row[1].cell.Set(name);
    row[2].cell.Set(players);
    row[3].cell.Set(8.0);
    row[4].cell.Set(0.0);
    uint8_t ip[16] = {'1', '2', '7', '.', '0', '.', '0', '.', '1'};
    row[5].cell.Set(ip, 16);
    row[6].cell.Set(25001.0);
    row[7].cell.Set(std::string("no comment"));
    return row;
}
} // namespace

TEST(MasterServer, ListsRegisteredHostsAndForgetsThemWhenTheyLeave)
{
    MasterServer master;
    ASSERT_TRUE(master.Start("127.0.0.1", 0));
    Client host, lister;
    Join(master, host);
    Join(master, lister);

    ASSERT_TRUE(lister.database.QueryTable("Harbour", "", lister.server, false));
    ASSERT_TRUE(PumpAll(master, {&lister}, [&] { return lister.Find(kMsgDatabaseUnknownTable) != nullptr; }));

    ASSERT_TRUE(host.database.UpdateRow("Harbour", "", 1, false, 0, HostRow("First", 1), host.server, false));
    ASSERT_TRUE(PumpAll(master, {&host}, [&] { return host.Find(200) != nullptr; }));
    const std::vector<uint8_t>& id = *host.Find(200);
    ASSERT_EQ(id.size(), 5u);
    const uint32_t rowId = (uint32_t(id[1]) << 24) | (uint32_t(id[2]) << 16) | (uint32_t(id[3]) << 8) | id[4];
    // An update of the same row keeps its identifier.
    host.packets.clear();
    host.database.UpdateRow("Harbour", "", 1, true, rowId, HostRow("First", 3), host.server, false);
    ASSERT_TRUE(PumpAll(master, {&host}, [&] { return host.Find(200) != nullptr; }));
    EXPECT_EQ(*host.Find(200), id);
    EXPECT_EQ(master.RowCount("Harbour"), 1u);

    lister.packets.clear();
    lister.database.QueryTable("Harbour", "", lister.server, false);
    ASSERT_TRUE(PumpAll(master, {&lister}, [&] { return lister.Find(kMsgDatabaseQueryReply) != nullptr; }));
    const std::vector<uint8_t>& reply = *lister.Find(kMsgDatabaseQueryReply);
    Table table;
    ASSERT_TRUE(ReadPacketStructure(reply.data(), reply.size(), table));
    ASSERT_EQ(table.rows.size(), 1u);
    ASSERT_EQ(table.columns.size(), 13u);
    const auto& cells = table.rows[0].cells;
    EXPECT_EQ(table.columns[5].name, "Game name");
    EXPECT_EQ(cells[5].text, "First");
    EXPECT_EQ(cells[6].number, 3.0);
    EXPECT_EQ(cells[10].number, 25001.0);
    EXPECT_EQ(cells[11].text, "no comment");
    EXPECT_EQ(cells[12].text, host.peer.GetGuidFromSystemAddress(kUnassignedAddress).ToString());
    EXPECT_EQ(cells[2].number, double(host.peer.LocalPort()));

    // Another host may not remove or change a row it does not own.
    lister.database.RemoveRow("Harbour", "", rowId, lister.server, false);
    PumpAll(master, {&lister}, [] { return false; });
    EXPECT_EQ(master.RowCount("Harbour"), 1u);

    host.peer.Shutdown(100);
    ASSERT_TRUE(PumpAll(master, {&lister}, [&] { return master.RowCount("Harbour") == 0; }));
}

TEST(MasterServer, RemovesARowOnRequestAndSurvivesMalformedRequests)
{
    MasterServer master;
    ASSERT_TRUE(master.Start("127.0.0.1", 0));
    Client host;
    Join(master, host);
    // Cut and lying requests: each is dropped without an answer.
    const std::vector<std::vector<uint8_t>> bad = {
        {75},
        {75, 2, 0, 0, 0xFF, 0xFF},
        {76, 2, 0, 0, 0x00, 0x01, 'T', 0x00, 1, 0x00, 0xFF},
        {76, 2, 0, 0, 0x00, 0x01, 'T', 0x00, 1, 0x00, 0x01, 0x00, 0x01, 'c', 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
        {77, 0x00},
        {76, 2, 0, 0, 0x00, 0x00},
    };
    for (const auto& b : bad)
        host.peer.Send(b.data(), b.size(), kPriorityHigh, kReliableOrdered, 0, host.server, false);
    host.database.UpdateRow("T", "", 1, false, 0, HostRow("Kept", 1), host.server, false);
    ASSERT_TRUE(PumpAll(master, {&host}, [&] { return host.Find(200) != nullptr; }));
    EXPECT_EQ(host.packets.size(), 1u) << "only the good update was answered";
    const std::vector<uint8_t>& id = *host.Find(200);
    const uint32_t rowId = (uint32_t(id[1]) << 24) | (uint32_t(id[2]) << 16) | (uint32_t(id[3]) << 8) | id[4];
    host.database.RemoveRow("T", "", rowId, host.server, false);
    ASSERT_TRUE(PumpAll(master, {&host}, [&] { return master.RowCount("T") == 0; }));
}
