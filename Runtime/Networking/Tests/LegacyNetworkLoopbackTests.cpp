// End to end: this test program runs a server and starts a copy of itself as the client over
// 127.0.0.1. The server holds five views observing transforms (delta mode) and one observing a
// script-like component that packs its own counter; it makes a kept call before the client
// joins, a call every ten updates and one network instantiation, then "Done". The client writes
// what it ended with to a file and leaves. Every wait is bounded; the run takes about a second
// (20 s at most).
#include "Kits/NetworkingKit/Facilitator.h"
#include "Kits/NetworkingKit/Proxy.h"
#include "Kits/NetworkingKit/Types.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/StoredRecords.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Stands for a script: the bridge below treats it as one.
class NetTestScript : public Behaviour
{
    QUELLIN_OBJECT_CLASS(NetTestScript, Behaviour)
public:
    NetTestScript(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    int counter = 0;
};
IMPLEMENT_OBJECT_CLASS(NetTestScript, 99148, "")

void RegisterLoopbackClasses()
{
    RegisterClass_NetTestScript();
}

namespace
{
// Every wait of a session (the relay port, the facilitator, the client's end) guards against a hang
// only: on a machine loaded many times over the proxy took more than 5 s to grant a relay port.
constexpr uint64_t kDeadlineMs = 20000;

std::vector<std::string> s_Calls;
int s_InstantiatedBy = INT_MIN;
bool s_Done = false;

void ReadTick(netkit::BitStream& args, const char* name)
{
    int32_t tick = -1;
    args.Read(tick);
    s_Calls.push_back(std::string(name) + ":" + std::to_string(tick));
}

const NetworkScriptBridge kBridge = {
    [](Component& c) { return c.IsDerivedFrom<NetTestScript>(); },
    [](GameObject&, const char* name, netkit::BitStream& args, const NetworkMessageInfo&) {
        if (std::string(name) == "Done")
            s_Done = true;
        else
            ReadTick(args, name);
    },
    [](Component& c, StatePacker& packer, const NetworkMessageInfo&) {
        packer.Serialize(static_cast<NetTestScript&>(c).counter);
        return true;
    },
    [](GameObject&, const NetworkMessageInfo& info) { s_InstantiatedBy = info.sender; },
};

struct Scene
{
    std::vector<NetworkView*> views;
    NetTestScript* script = nullptr;
    NetworkView* scriptView = nullptr;
    GameObject* prefab = nullptr;
    std::vector<GameObject*> objects;
};

NetworkPrefabGUID BoatGUID()
{
    NetworkPrefabGUID guid;
    guid.data[0] = 0xB0A7;
    guid.data[3] = 7;
    return guid;
}

Scene BuildScene(NetworkManager& net)
{
    Scene scene;
    for (uint32_t i = 1; i <= 5; ++i)
    {
        GameObject* go = CreateGameObjectWithComponentList("Ship", true, 0, "Transform", "NetworkView", nullptr);
        NetworkView* view = go->QueryComponent<NetworkView>();
        view->SetViewID(NetworkViewID::Scene(i));
        view->SetObserved(go->QueryComponent<Transform>());
        scene.views.push_back(view);
        scene.objects.push_back(go);
    }
    GameObject* go =
        CreateGameObjectWithComponentList("Log", true, 0, "Transform", "NetworkView", "NetTestScript", nullptr);
    scene.scriptView = go->QueryComponent<NetworkView>();
    scene.scriptView->SetViewID(NetworkViewID::Scene(6));
    scene.script = go->QueryComponent<NetTestScript>();
    scene.scriptView->SetObserved(scene.script);
    scene.objects.push_back(go);
    // The prefab: a script-like component and no views of its own.
    scene.prefab = CreateGameObjectWithComponentList("Boat", true, 0, "Transform", "NetTestScript", nullptr);
    scene.objects.push_back(scene.prefab);
    net.RegisterPrefab(BoatGUID(), scene.prefab);
    for (const char* name : {"Kept", "Tick", "Done"})
        net.RegisterScriptRPCName(name);
    return scene;
}

// Six words a view: the local position's three and the rotation's first three, then the
// script's counter and the call log.
std::string Describe(const Scene& scene)
{
    std::ostringstream out;
    out.precision(9);
    for (NetworkView* view : scene.views)
    {
        const Transform& t = *view->GetGameObject().QueryComponent<Transform>();
        const Vector3f p = t.GetLocalPosition();
        const Quaternionf r = t.GetLocalRotation();
        out << p.x << " " << p.y << " " << p.z << " " << r.x << " " << r.y << " " << r.z << "\n";
    }
    out << scene.script->counter << "\n" << s_InstantiatedBy << "\n";
    for (const std::string& call : s_Calls)
        out << call << "\n";
    return out.str();
}

std::vector<double> Numbers(const std::string& text, size_t count)
{
    std::istringstream in(text);
    std::vector<double> values(count);
    for (double& v : values)
        in >> v;
    return values;
}

class Session
{
public:
    Session() : net(NewObject<NetworkManager>())
    {
        net->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, net);
        SetNetworkScriptBridge(&kBridge);
        net->SetMessageSink([this](const MessageIdentifier& m, bool, int32_t a) { messages.push_back({m.name, a}); });
        s_Calls.clear();
        s_InstantiatedBy = INT_MIN;
        s_Done = false;
    }
    ~Session()
    {
        net->Disconnect(0, true);
        SetNetworkScriptBridge(nullptr);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        DestroyObjectCheckedDelayed(net, false);
    }
    bool Saw(const char* name) const
    {
        for (const auto& m : messages)
            if (m.first == name)
                return true;
        return false;
    }
    NetworkManager* net;
    std::vector<std::pair<std::string, int32_t>> messages;
};
} // namespace

// The client's half: runs only as the child the server tests start. The route says how it
// reaches the server: "direct", "proxy:PORT" (through the relay proxy at 127.0.0.1:PORT, the
// port given being the relay port) or "nat:PORT:GUID" (the server by its GUID through the
// facilitator at 127.0.0.1:PORT).
TEST(LegacyNetworkLoopback, ClientRole)
{
    const char* port = std::getenv("QUELLIN_LEGACYNET_PORT");
    const char* result = std::getenv("QUELLIN_LEGACYNET_RESULT");
    const char* routeText = std::getenv("QUELLIN_LEGACYNET_ROUTE");
    if (port == nullptr || result == nullptr)
        GTEST_SKIP() << "runs as the client of LegacyNetworkLoopback.ServerAndClientKeepViewsInStep";
    Session session;
    NetworkManager& net = *session.net;
    const std::string route = routeText != nullptr ? routeText : "direct";
    if (route.rfind("proxy:", 0) == 0)
    {
        net.SetUseProxy(true);
        ASSERT_TRUE(net.SetProxyAddress("127.0.0.1", static_cast<uint16_t>(std::atoi(route.c_str() + 6))));
        ASSERT_EQ(net.Connect("127.0.0.1", static_cast<uint16_t>(std::atoi(port)), "", "127.0.0.1"), 0);
    }
    else if (route.rfind("nat:", 0) == 0)
    {
        const size_t colon = route.find(':', 4);
        ASSERT_NE(colon, std::string::npos);
        ASSERT_TRUE(net.SetFacilitatorAddress("127.0.0.1", static_cast<uint16_t>(std::atoi(route.c_str() + 4))));
        ASSERT_EQ(net.ConnectByGUID(route.substr(colon + 1), "", "127.0.0.1"), 0);
    }
    else
        ASSERT_EQ(net.Connect("127.0.0.1", static_cast<uint16_t>(std::atoi(port)), "", "127.0.0.1"), 0);
    Scene scene = BuildScene(net);
    const uint64_t end = netkit::TimeMs() + kDeadlineMs;
    while (!s_Done && netkit::TimeMs() < end)
    {
        net.NetworkUpdate();
        netkit::Sleep(1);
    }
    ASSERT_TRUE(s_Done);
    {
        std::ofstream out(std::string(result) + ".partial");
        out << Describe(scene);
    }
    std::rename((std::string(result) + ".partial").c_str(), result);
    net.Disconnect(200, true);
}

namespace
{
// How the server side sets up a route: `start` makes the server and answers the port and route
// the client is given (empty route: the start failed); `services` runs in every wait.
struct Route
{
    std::function<std::pair<uint16_t, std::string>(NetworkManager&)> start;
    std::function<void()> services;
    // Checks made once the client has joined.
    std::function<void(NetworkManager&)> joined;
};

void PlayServerAndClient(const char* folderName, const Route& route)
{
    const fs::path folder = fs::path(testing::TempDir()) / (std::string(folderName) + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path resultFile = folder / "client.txt";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);

    Session session;
    NetworkManager& net = *session.net;
    const std::pair<uint16_t, std::string> reach = route.start(net);
    ASSERT_FALSE(reach.second.empty());
    net.SetSendRate(1000.0f);
    Scene scene = BuildScene(net);
    netkit::BitStream args;
    args.Write(int32_t(0));
    // Kept for late joiners: all players and buffered.
    ASSERT_TRUE(scene.views[0]->RPC("Kept", 6, 0, args));
    const std::string port = std::to_string(reach.first);
    const std::string resultText = resultFile.string();
    auto update = [&] {
        net.NetworkUpdate();
        if (route.services)
            route.services();
    };

    bool played = false;
    const int status = RunChildProgram(
        {self, "--gtest_filter=LegacyNetworkLoopback.ClientRole"}, folder / "output.txt", folder / "home",
        [&] {
            setenv("QUELLIN_LEGACYNET_PORT", port.c_str(), 1);
            setenv("QUELLIN_LEGACYNET_RESULT", resultText.c_str(), 1);
            setenv("QUELLIN_LEGACYNET_ROUTE", reach.second.c_str(), 1);
        },
        [&](pid_t child) {
            const uint64_t end = netkit::TimeMs() + kDeadlineMs;
            while (!session.Saw("OnPlayerConnected") && netkit::TimeMs() < end)
            {
                update();
                netkit::Sleep(1);
            }
            if (!session.Saw("OnPlayerConnected"))
            {
                kill(child, SIGTERM);
                return;
            }
            if (route.joined)
                route.joined(net);
            for (int update_ = 1; update_ <= 60; ++update_)
            {
                for (size_t i = 0; i < scene.views.size(); ++i)
                {
                    Transform& t = *scene.views[i]->GetGameObject().QueryComponent<Transform>();
                    t.SetLocalPosition(Vector3f(0.1f * update_, float(i), -0.25f * update_));
                    t.SetLocalRotation(Quaternionf{0.0f, std::sin(0.01f * update_), 0.0f, std::cos(0.01f * update_)});
                }
                scene.script->counter = update_ * 3;
                if (update_ % 10 == 0)
                {
                    netkit::BitStream tick;
                    tick.Write(int32_t(update_));
                    scene.views[1]->RPC("Tick", 2, 0, tick);
                }
                if (update_ == 30)
                {
                    EXPECT_NE(net.Instantiate(*scene.prefab, Vector3f(1, 2, 3), Quaternionf{0, 0, 0, 1}, 0), nullptr);
                }
                update();
                netkit::Sleep(2);
            }
            netkit::BitStream none;
            scene.views[0]->RPC("Done", 1, 0, none);
            while (!session.Saw("OnPlayerDisconnected") && netkit::TimeMs() < end)
            {
                update();
                netkit::Sleep(1);
            }
            played = true;
        });
    const std::string output = ReadWholeFile(folder / "output.txt");
    ASSERT_TRUE(played) << output;
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(session.Saw("OnPlayerDisconnected")) << "the client's leaving reaches the server";

    const std::string client = ReadWholeFile(resultFile);
    ASSERT_FALSE(client.empty()) << output;
    const std::string server = Describe(scene);
    const std::vector<double> mine = Numbers(server, 30), theirs = Numbers(client, 30);
    for (size_t i = 0; i < mine.size(); ++i)
        EXPECT_NEAR(mine[i], theirs[i], 1e-5) << "value " << i;
    // The counter, who instantiated (the server, player 0, on the client; -1 here, where the
    // call was made), then the call log in order with the kept call first.
    std::vector<std::string> serverLines = SplitLines(server), clientLines = SplitLines(client);
    ASSERT_GE(clientLines.size(), 7u) << client;
    EXPECT_EQ(clientLines[5], serverLines[5]) << "the script's own state";
    EXPECT_EQ(clientLines[6], "0") << "OnNetworkInstantiate came from the server";
    const std::vector<std::string> serverCalls(serverLines.begin() + 7, serverLines.end());
    const std::vector<std::string> clientCalls(clientLines.begin() + 7, clientLines.end());
    EXPECT_EQ(clientCalls, serverCalls);
    ASSERT_FALSE(clientCalls.empty());
    EXPECT_EQ(clientCalls.front(), "Kept:0");
    EXPECT_EQ(clientCalls.size(), 7u);
    if (!testing::Test::HasFailure())
        fs::remove_all(folder);
}
} // namespace

TEST(LegacyNetworkLoopback, ServerAndClientKeepViewsInStep)
{
    Route direct;
    direct.start = [](NetworkManager& net) -> std::pair<uint16_t, std::string> {
        if (net.InitializeServer(4, 0, false, "127.0.0.1") != 0)
            return {0, ""};
        return {static_cast<uint16_t>(net.GetLocalPort()), "direct"};
    };
    PlayServerAndClient("legacynet-loopback", direct);
}

// The same session with the client behind the relay proxy: the server asks the proxy for relay
// service, the client names the relay port, and everything between them goes through the proxy.
TEST(LegacyNetworkLoopback, ServerAndClientKeepViewsInStepThroughTheProxy)
{
    netkit::ProxyServer proxy;
    netkit::ProxyOptions options;
    options.port = 0;
    ASSERT_TRUE(proxy.Start(options));
    Route relayed;
    relayed.services = [&] { proxy.Update(); };
    std::vector<int32_t> initialized;
    relayed.start = [&](NetworkManager& net) -> std::pair<uint16_t, std::string> {
        net.SetUseProxy(true);
        if (!net.SetProxyAddress("127.0.0.1", proxy.Port()) || net.InitializeServer(4, 0, false, "127.0.0.1") != 0)
            return {0, ""};
        const uint64_t end = netkit::TimeMs() + kDeadlineMs;
        while (net.GetRelayPort() == 0 && netkit::TimeMs() < end)
        {
            net.NetworkUpdate();
            proxy.Update();
            netkit::Sleep(1);
        }
        if (net.GetRelayPort() == 0)
            return {0, ""};
        EXPECT_EQ(net.GetPort(-2), net.GetRelayPort()) << "the relayed server's port for its host entry";
        return {net.GetRelayPort(), "proxy:" + std::to_string(proxy.Port())};
    };
    relayed.joined = [](NetworkManager& net) {
        ASSERT_EQ(net.GetPlayers().size(), 1u);
        EXPECT_TRUE(net.GetPlayers()[0].relayed) << "the player is reached through the proxy";
    };
    PlayServerAndClient("legacynet-proxy", relayed);
    EXPECT_TRUE(proxy.Clients().empty()) << "the client left the proxy too";
}

// The same session reached by the server's GUID through the NAT facilitator: both punch through
// (on one machine there is no address translation to pass, only the message flow), then the
// client connects directly.
TEST(LegacyNetworkLoopback, ServerAndClientKeepViewsInStepAfterPunchThrough)
{
    netkit::NatFacilitator facilitator;
    ASSERT_TRUE(facilitator.Start("127.0.0.1", 0));
    Route punched;
    punched.services = [&] { facilitator.Update(); };
    punched.start = [&](NetworkManager& net) -> std::pair<uint16_t, std::string> {
        if (!net.SetFacilitatorAddress("127.0.0.1", facilitator.Port()) ||
            net.InitializeServer(4, 0, true, "127.0.0.1") != 0)
            return {0, ""};
        const uint64_t end = netkit::TimeMs() + kDeadlineMs;
        while (facilitator.Members().empty() && netkit::TimeMs() < end)
        {
            net.NetworkUpdate();
            facilitator.Update();
            netkit::Sleep(1);
        }
        if (facilitator.Members().empty())
            return {0, ""};
        return {static_cast<uint16_t>(net.GetLocalPort()),
                "nat:" + std::to_string(facilitator.Port()) + ":" + net.GetLocalGUID()};
    };
    punched.joined = [&](NetworkManager& net) {
        EXPECT_EQ(facilitator.Members().size(), 2u) << "the client went through the facilitator";
        ASSERT_EQ(net.GetPlayers().size(), 1u);
        EXPECT_FALSE(net.GetPlayers()[0].relayed);
    };
    PlayServerAndClient("legacynet-nat", punched);
}

// The master server as its own program (port 0, written to a file): the server registers and a
// query over the interface's own peer lists it with its port, players and comment; the events
// come as 3 (registered) and 4 (listed). Every wait is bounded (10 s).
TEST(LegacyNetworkLoopback, RegistersWithTheMasterServerProgramAndIsListed)
{
    const fs::path folder =
        fs::path(testing::TempDir()) / (std::string("legacynet-masterserver") + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path portFile = folder / "port";
    Session session;
    NetworkManager& net = *session.net;
    MasterServerInterface* ms = NewObject<MasterServerInterface>();
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, ms);
    std::vector<int32_t> events;
    ms->SetMessageSink([&](const MessageIdentifier& m, bool, int32_t a) {
        if (std::string(m.name) == "OnMasterServerEvent")
            events.push_back(a);
    });
    HostData listed;
    const int status = RunChildProgram({QUELLIN_MASTERSERVER, "--port", "0", "--port-file", portFile.string()},
                                       folder / "output.txt", folder / "home", nullptr, [&](pid_t server) {
                                           const uint64_t end = netkit::TimeMs() + 10000;
                                           uint16_t port = 0;
                                           while (port == 0 && netkit::TimeMs() < end)
                                           {
                                               std::ifstream in(portFile);
                                               if (!(in >> port))
                                                   netkit::Sleep(10);
                                           }
                                           if (port != 0 && net.InitializeServer(8, 0, false, "127.0.0.1") == 0)
                                           {
                                               ms->SetMasterServerAddress("127.0.0.1", port);
                                               ms->RegisterHost("LoopbackGame", "Harbour", "two ships");
                                               bool asked = false;
                                               while (netkit::TimeMs() < end && ms->GetHostList().empty())
                                               {
                                                   net.NetworkUpdate();
                                                   ms->NetworkUpdate();
                                                   if (!asked && ms->GetHostIdentifier() != -1)
                                                   {
                                                       ms->QueryHostList("LoopbackGame");
                                                       asked = true;
                                                   }
                                                   netkit::Sleep(2);
                                               }
                                               if (!ms->GetHostList().empty())
                                                   listed = ms->GetHostList()[0];
                                           }
                                           kill(server, SIGTERM);
                                       });
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
    DestroyObjectCheckedDelayed(ms, false);
    const std::string output = ReadWholeFile(folder / "output.txt");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(listed.gameName, "Harbour") << output;
    // Tests connect only to 127.0.0.1 at the listed port, never to a listed address.
    EXPECT_EQ(listed.port, net.GetLocalPort());
    EXPECT_EQ(listed.connectedPlayers, 1);
    EXPECT_EQ(listed.comment, "two ships");
    EXPECT_EQ(events, (std::vector<int32_t>{3, 4}));
    if (!HasFailure())
        fs::remove_all(folder);
}
