// The master server interface against the kit's master server in process, everything on
// 127.0.0.1; a fake interface list stands for the machine's. Waits are bounded (3 s).
#include "Kits/NetworkingKit/MasterServer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Tests/Support/StoredRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
bool ElevenInterfaces(std::vector<InterfaceAddress>& out)
{
    out.push_back({"lo", "127.0.0.1"});
    for (int i = 1; i <= 11; ++i)
        out.push_back({"eth" + std::to_string(i), "10.0.0." + std::to_string(i)});
    return true;
}

bool LoopbackOnly(std::vector<InterfaceAddress>& out)
{
    out.push_back({"lo", "127.0.0.1"});
    return true;
}

struct Events
{
    std::vector<std::pair<std::string, int32_t>> seen;
    bool Saw(const char* name, int32_t argument) const
    {
        for (const auto& e : seen)
            if (e.first == name && e.second == argument)
                return true;
        return false;
    }
};

class Scope
{
public:
    Scope() : net(NewObject<NetworkManager>()), ms(NewObject<MasterServerInterface>())
    {
        net->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, net);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, ms);
        auto sink = [this](const MessageIdentifier& m, bool, int32_t a) { events.seen.push_back({m.name, a}); };
        net->SetMessageSink(sink);
        ms->SetMessageSink(sink);
        EXPECT_TRUE(master.Start("127.0.0.1", 0));
        ms->SetMasterServerAddress("127.0.0.1", master.Port());
    }
    ~Scope()
    {
        SetInterfaceLister(nullptr);
        net->Disconnect(0, true);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        DestroyObjectCheckedDelayed(ms, false);
        DestroyObjectCheckedDelayed(net, false);
    }
    bool Until(const std::function<bool()>& done, unsigned ms_ = 3000)
    {
        const uint64_t end = netkit::TimeMs() + ms_;
        while (netkit::TimeMs() < end)
        {
            master.Update();
            net->NetworkUpdate();
            ms->NetworkUpdate();
            if (done())
                return true;
            netkit::Sleep(1);
        }
        return false;
    }
    NetworkManager* net;
    MasterServerInterface* ms;
    netkit::MasterServer master;
    Events events;
};
} // namespace

TEST(MasterServerInterface, RegistersAHostAndListsIt)
{
    Scope scope;
    SetInterfaceLister(&ElevenInterfaces);
    ASSERT_EQ(scope.net->InitializeServer(8, 0, false, "127.0.0.1"), 0);
    scope.ms->RegisterHost("Harbour", "First", "no comment");
    ASSERT_TRUE(scope.Until([&] { return scope.events.Saw("OnMasterServerEvent", 3); }));
    EXPECT_EQ(scope.master.RowCount("Harbour"), 1u);
    EXPECT_NE(scope.ms->GetHostIdentifier(), -1);
    // Only the first ten interfaces go into the row, the loopback one never.
    const std::vector<uint8_t>& ip = scope.ms->GetHostRow()[5].cell.bytes;
    ASSERT_EQ(ip.size(), 160u);
    EXPECT_STREQ(reinterpret_cast<const char*>(ip.data()), "10.0.0.1");
    EXPECT_STREQ(reinterpret_cast<const char*>(ip.data() + 144), "10.0.0.10");

    // A second registration within 2 seconds of the update is ignored.
    scope.ms->RegisterHost("Harbour", "Second", "");
    EXPECT_EQ(scope.ms->GetHostRow()[1].cell.text, "First");

    scope.ms->QueryHostList("Harbour");
    ASSERT_TRUE(scope.Until([&] { return scope.events.Saw("OnMasterServerEvent", 4); }));
    ASSERT_EQ(scope.ms->GetHostList().size(), 1u);
    const HostData& host = scope.ms->GetHostList()[0];
    EXPECT_EQ(host.gameName, "First");
    EXPECT_EQ(host.gameType, "Harbour");
    EXPECT_EQ(host.port, scope.net->GetLocalPort());
    EXPECT_EQ(host.connectedPlayers, 1) << "the server counts itself";
    EXPECT_EQ(host.playerLimit, 9);
    EXPECT_EQ(host.comment, "no comment");
    EXPECT_EQ(host.ip.size(), 10u);
    EXPECT_EQ(host.guid, scope.net->GetLocalGUID());

    scope.ms->UnregisterHost();
    ASSERT_TRUE(scope.Until([&] { return scope.master.RowCount("Harbour") == 0; }));
}

TEST(MasterServerInterface, RefusesRegistrationsItCannotMake)
{
    Scope scope;
    struct Case
    {
        const char* type;
        const char* name;
        int32_t event;
    };
    const Case cases[] = {{"", "First", 0}, {"Harbour", "", 1}, {"Harbour", "First", 2}};
    for (const Case& c : cases)
    {
        scope.events.seen.clear();
        scope.ms->RegisterHost(c.type, c.name, "");
        EXPECT_TRUE(scope.events.Saw("OnMasterServerEvent", c.event)) << c.event;
    }
    scope.master.Update();
    EXPECT_EQ(scope.master.RowCount("Harbour"), 0u);
}

TEST(MasterServerInterface, ALoopbackOnlyMachineRegistersWithAnEmptyAddressCell)
{
    Scope scope;
    SetInterfaceLister(&LoopbackOnly);
    ASSERT_EQ(scope.net->InitializeServer(2, 0, false, "127.0.0.1"), 0);
    EXPECT_TRUE(scope.ms->BuildHostRow());
    EXPECT_TRUE(scope.ms->GetHostRow()[5].cell.bytes.empty());
    EXPECT_FALSE(scope.ms->GetHostRow()[5].cell.isEmpty);
    EXPECT_FALSE(scope.ms->BuildHostRow()) << "nothing changed";
}

TEST(MasterServerInterface, ReadsMalformedRepliesWithoutHarm)
{
    Scope scope;
    auto deliver = [&](std::vector<uint8_t> bytes) {
        netkit::Packet packet;
        packet.systemAddress = scope.ms->GetMasterServerAddress();
        packet.data = bytes.data();
        packet.length = static_cast<uint32_t>(bytes.size());
        scope.ms->HandleMessage(packet);
    };
    // A reply table whose only row has an address cell of 20 bytes.
    netkit::Table table;
    table.columns.resize(13);
    for (size_t c = 0; c < 13; ++c)
        table.columns[c] = {"c" + std::to_string(c), netkit::kCellNumeric};
    table.columns[5].type = table.columns[11].type = table.columns[12].type = netkit::kCellText;
    table.columns[9].type = netkit::kCellBinary;
    netkit::Table::Row row;
    row.cells.resize(13);
    row.cells[5].Set(std::string("Odd"));
    const uint8_t twenty[20] = {'1'};
    row.cells[9].Set(twenty, 20);
    row.cells[10].Set(25000.0);
    row.cells[12].Set(std::string("9"));
    table.rows.push_back(row);
    table.rows.push_back(netkit::Table::Row{3, std::vector<netkit::Cell>(13)});
    netkit::BitStream out;
    out.Write(uint8_t(78));
    netkit::WriteTable(table, out);
    deliver(out.Bytes());
    ASSERT_EQ(scope.ms->GetHostList().size(), 1u) << "the row without its cells is skipped";
    EXPECT_TRUE(scope.ms->GetHostList()[0].ip.empty());
    EXPECT_TRUE(scope.events.Saw("OnMasterServerEvent", 4));

    const std::vector<std::vector<uint8_t>> bad = {
        {78, 0xFF}, {200, 1}, {201, 1, 2}, {202, 0xFF, 0xFF, 0xFF, 0xFF}, {77}};
    for (const auto& b : bad)
        deliver(b);
    EXPECT_TRUE(scope.ms->GetHostList().empty()) << "an unreadable reply leaves the list empty";
    EXPECT_EQ(scope.ms->GetHostIdentifier(), -1);
}
