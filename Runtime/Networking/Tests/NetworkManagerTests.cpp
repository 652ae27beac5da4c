// The network manager against a plain kit peer on 127.0.0.1 playing the other side, so every
// message can be checked bit for bit and malformed ones sent on purpose. Waits are bounded (3 s).
#include "Kits/NetworkingKit/Peer.h"
#include "Kits/NetworkingKit/Facilitator.h"
#include "Kits/NetworkingKit/Proxy.h"
#include "Kits/NetworkingKit/TextCompressor.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/StatePacker.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using netkit::Address;
using netkit::BitStream;

void RegisterLoopbackClasses(); // LegacyNetworkLoopbackTests.cpp

namespace
{

void RegisterNetworkingClasses()
{
    // The networking's own classes come with the engine's.
    RegisterLoopbackClasses();
}

EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.classRegistrations = {&RegisterNetworkingClasses};
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

struct Message
{
    std::string name;
    bool hasArgument;
    int32_t argument;
};

// The manager in the table's slot 13 for one test, its script messages recorded.
class ManagerScope
{
public:
    ManagerScope() : manager(NewObject<NetworkManager>())
    {
        manager->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        manager->SetMessageSink([this](const MessageIdentifier& m, bool has, int32_t argument) {
            messages.push_back({m.name, has, argument});
        });
    }
    ~ManagerScope()
    {
        manager->Disconnect(0, true);
        for (GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        DestroyObjectCheckedDelayed(manager, false);
    }
    bool Saw(const std::string& name, int32_t argument) const
    {
        for (const Message& m : messages)
            if (m.name == name && (!m.hasArgument || m.argument == argument))
                return true;
        return false;
    }
    NetworkView* AddView(const char* name, const NetworkViewID& id)
    {
        GameObject* go = CreateGameObjectWithComponentList(name, true, 0, "Transform", "NetworkView", nullptr);
        objects.push_back(go);
        NetworkView* view = go->QueryComponent<NetworkView>();
        view->SetViewID(id);
        view->SetObserved(go->QueryComponent<Transform>());
        return view;
    }
    NetworkManager* manager;
    std::vector<Message> messages;
    std::vector<GameObject*> objects;
};

// The other side: a plain peer that records what it receives.
struct Remote
{
    explicit Remote(unsigned maxIncoming = 0)
    {
        netkit::SocketDescriptor socket;
        socket.hostAddress = "127.0.0.1";
        EXPECT_TRUE(peer.Startup(4, 0, socket));
        peer.SetMaximumIncomingConnections(maxIncoming);
    }
    void Pump()
    {
        while (netkit::Packet* p = peer.ReceiveIgnoreRPC())
        {
            packets.emplace_back(p->data, p->data + p->length);
            from = p->systemAddress;
            peer.DeallocatePacket(p);
        }
    }
    const std::vector<uint8_t>* Find(uint8_t id, size_t skip = 0) const
    {
        for (const auto& p : packets)
        {
            uint8_t first = p.empty() ? 0 : p[0];
            if (first == 27 && p.size() >= 10)
                first = p[9];
            if (first == id && skip-- == 0)
                return &p;
        }
        return nullptr;
    }
    void Send(const BitStream& s) { peer.Send(&s, 1, 3, 0, from, false); }
    netkit::Peer peer;
    std::vector<std::vector<uint8_t>> packets;
    Address from;
};

bool Exchange(NetworkManager& net, Remote& remote, const std::function<bool()>& done, unsigned ms = 3000)
{
    const uint64_t end = netkit::TimeMs() + ms;
    while (netkit::TimeMs() < end)
    {
        net.NetworkUpdate();
        remote.Pump();
        if (done())
            return true;
        netkit::Sleep(1);
    }
    return false;
}

// Connects a plain client to the manager's server and finishes the hand-shake.
void JoinServer(ManagerScope& scope, Remote& client)
{
    NetworkManager& net = *scope.manager;
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", static_cast<uint16_t>(net.GetLocalPort()), nullptr, 0));
    ASSERT_TRUE(Exchange(net, client, [&] { return client.Find(netkit::kMsgConnectionRequestAccepted) != nullptr; }));
    BitStream init;
    init.Write(uint8_t(131));
    init.Write(int32_t(1));
    client.Send(init);
    ASSERT_TRUE(Exchange(net, client, [&] { return client.Find(129) != nullptr; }));
}
} // namespace

TEST(NetworkManager, ServerWelcomesAPlayerWithItsBatchesAndSendsViewStates)
{
    ManagerScope scope;
    NetworkManager& net = *scope.manager;
    ASSERT_EQ(net.InitializeServer(4, 0, false, "127.0.0.1"), 0);
    EXPECT_EQ(net.GetPeerType(), NetworkManager::kServer);
    NetworkView* view = scope.AddView("Ship", NetworkViewID::Scene(3));
    Transform* t = view->GetGameObject().QueryComponent<Transform>();
    t->SetLocalPosition(Vector3f(1, 2, 3));
    net.SetSendRate(1000.0f);

    Remote client;
    JoinServer(scope, client);
    // [129][1][server 0][new 1][size 50][N 2][0][1]
    const std::vector<uint8_t> expected = {129, 0,  0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                                           0,   50, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(*client.Find(129), expected);
    EXPECT_TRUE(scope.Saw("OnPlayerConnected", 1));
    ASSERT_EQ(net.GetPlayers().size(), 1u);
    EXPECT_EQ(net.GetPlayers()[0].initIndex, 0);
    EXPECT_EQ(net.FindOwner(NetworkViewID::Allocated(60)), 1);
    EXPECT_EQ(net.GetGUID(1), client.peer.GetGuidFromSystemAddress(netkit::kUnassignedAddress).ToString());
    EXPECT_EQ(net.GetGUID(7), "0");
    EXPECT_EQ(net.GetIPAddress(1), "127.0.0.1");
    EXPECT_EQ(net.GetPort(1), client.peer.LocalPort());
    EXPECT_EQ(net.GetPort(-2), 0) << "-2 is the relayed server only with the proxy";

    // The initial state: the view's transform, delta-packed against nothing.
    ASSERT_TRUE(Exchange(net, client, [&] { return client.Find(128) != nullptr; }));
    {
        BitStream in(client.Find(128)->data(), client.Find(128)->size());
        in.IgnoreBits(8 + 64 + 8);
        NetworkViewID id;
        ASSERT_TRUE(ReadCompressedViewID(id, in));
        EXPECT_EQ(id, NetworkViewID::Scene(3));
        std::vector<uint8_t> state;
        StatePacker packer(in, &state, nullptr, 0, true);
        Vector3f p = {0, 0, 0}, s = {0, 0, 0};
        Quaternionf r = {0, 0, 0, 0};
        packer.Serialize(p, 1e-5f);
        packer.Serialize(r, 1e-4f);
        packer.Serialize(s, 1e-5f);
        EXPECT_TRUE(packer.IsOk());
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(r.w, 1.0f);
        EXPECT_EQ(s.x, 1.0f);
    }
    // Nothing changed: no update goes out; a move sends one.
    const size_t before = client.packets.size();
    Exchange(
        net, client, [] { return false; }, 50);
    EXPECT_EQ(client.Find(127), nullptr);
    EXPECT_EQ(client.packets.size(), before);
    t->SetLocalPosition(Vector3f(1, 5, 3));
    ASSERT_TRUE(Exchange(net, client, [&] { return client.Find(127) != nullptr; }));

    client.peer.Shutdown(100);
    ASSERT_TRUE(Exchange(net, client, [&] { return scope.Saw("OnPlayerDisconnected", 1); }));
    EXPECT_TRUE(net.GetPlayers().empty());
}

TEST(NetworkManager, ServerBuffersCallsForLateJoinersAndRemovesThemOnRequest)
{
    ManagerScope scope;
    NetworkManager& net = *scope.manager;
    ASSERT_EQ(net.InitializeServer(4, 0, false, "127.0.0.1"), 0);
    BitStream args;
    args.Write(int32_t(5));
    net.AddRPCToBuffer("Kept", 0, NetworkViewID::Scene(1), 5, args);
    net.AddRPCToBuffer("Other", 0, NetworkViewID::Scene(2), 3, args);
    Remote client;
    std::vector<std::string> calls;
    client.peer.RegisterAsRemoteProcedureCall("Kept",
                                              [&](netkit::RPCParameters* p) { calls.push_back(p->functionName); });
    client.peer.RegisterAsRemoteProcedureCall("Other",
                                              [&](netkit::RPCParameters* p) { calls.push_back(p->functionName); });
    JoinServer(scope, client);
    ASSERT_TRUE(Exchange(net, client, [&] { return client.Find(11, 1) != nullptr; }));
    for (const auto& p : client.packets)
        if (!p.empty() && (p[0] == 11 || p[0] == 27))
            client.peer.HandleRPCPacket(p.data(), p.size(), client.from);
    EXPECT_EQ(calls, (std::vector<std::string>{"Kept", "Other"})) << "in buffer order";

    // A removal for group 3 only (message 130 from the client), then a malformed one.
    BitStream remove;
    remove.Write(uint8_t(130));
    remove.Write(int32_t(-1));
    WriteCompressedViewID(NetworkViewID(), remove);
    remove.Write(uint32_t(1u << 3));
    client.Send(remove);
    BitStream cut;
    cut.Write(uint8_t(130));
    cut.Write(int32_t(-1));
    client.Send(cut);
    ASSERT_TRUE(Exchange(net, client, [&] { return net.GetBufferedRPCs().size() == 1; }));
    EXPECT_EQ(net.GetBufferedRPCs()[0].name, "Kept") << "group 5 survives a mask of 1 << 3";
    net.RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(net.GetBufferedRPCs().empty());
}

TEST(NetworkManager, SurvivesMalformedPackets)
{
    ManagerScope scope;
    NetworkManager& net = *scope.manager;
    ASSERT_EQ(net.InitializeServer(4, 0, false, "127.0.0.1"), 0);
    scope.AddView("Ship", NetworkViewID::Scene(3));
    Remote client;
    JoinServer(scope, client);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"short time stamp", {27, 1, 2}},
        {"cut client init", {131, 0}},
        {"state for no view", {127, 0x00, 0x07}},
        {"state cut after the marker", {27, 0, 0, 0}},
        {"state with a 64-bit view id", {128, 0xE0, 0, 0, 0, 0, 0, 0, 0}},
        {"initial state without values", {128, 0x00, 0x03}},
        {"update before any initial state", {127, 0x00, 0x03, 0xFF}},
        {"proxy message cut", {135, 1, 2}},
        {"proxy answer cut", {136, 0}},
        {"unknown", {200, 1}},
        {"empty rpc", {11}},
        {"rpc past its bits", {11, 0, 1, 'X', 0xFF, 0xFF, 0xFF, 0xFF}},
        {"instantiate with a huge view count",
         {11,  0,   23,  '_', '_', 'R', 'P',  'C', 'N',  'e', 't', 'w', 'o', 'r', 'k', 'I', 'n',  's',  't',  'a', 'n',
          't', 'i', 'a', 't', 'e', 0,   0,    0,   0xE0, 0,   0,   0,   0,   0,   0,   0,   0,    0,    0,    0,   0,
          0,   0,   0,   0,   0,   0,   0xFF, 0,   0,    0,   0,   0,   0,   0,   0,   0,   0,    0,    0,    0,   0,
          0,   0,   0,   0,   0,   0,   0,    0,   0,    0,   0,   0,   0,   0,   0,   0,   0x7F, 0xFF, 0xFF, 0xFF}},
        {"destroy without an id", {11,  0,   19,  '_', '_', 'R', 'P', 'C', 'N', 'e', 't', 'w', 'o', 'r',
                                   'k', 'D', 'e', 's', 't', 'r', 'o', 'y', 0,   0,   0,   4,   0xF0}},
        {"batch request from a player", {11,  0,   23,  '_', '_', 'R', 'P', 'C', 'R', 'e', 'q', 'u', 'e', 's', 't',
                                         'V', 'i', 'e', 'w', 'I', 'D', 'B', 'a', 't', 'c', 'h', 0,   0,   0,   0}},
    };
    for (const Case& c : cases)
        client.peer.Send(c.bytes.data(), c.bytes.size(), 1, 3, 0, client.from, false);
    // The batch request is the one well-formed call: its answer shows every packet was handled.
    ASSERT_TRUE(Exchange(net, client, [&] { return client.Find(11, 0) != nullptr; }));
    EXPECT_EQ(net.GetPlayers().size(), 1u);
    EXPECT_EQ(net.GetViewIDAllocator().BatchOwners().size(), 3u);
    EXPECT_EQ(net.GetPeerType(), NetworkManager::kServer);
}

TEST(NetworkManager, ClientTakesItsIdentityFromTheServerAndAppliesStates)
{
    ManagerScope scope;
    NetworkManager& net = *scope.manager;
    Remote server(4);
    ASSERT_EQ(net.Connect("127.0.0.1", server.peer.LocalPort(), ""), 0);
    ASSERT_TRUE(Exchange(net, server, [&] { return server.Find(131) != nullptr; }));
    EXPECT_EQ(*server.Find(131), (std::vector<uint8_t>{131, 0, 0, 0, 1}));
    BitStream init;
    init.Write(uint8_t(129));
    init.Write(int32_t(1));
    init.Write(int32_t(0));
    init.Write(int32_t(4));
    init.Write(uint32_t(10));
    init.Write(uint32_t(1));
    init.Write(uint32_t(3));
    server.Send(init);
    ASSERT_TRUE(Exchange(net, server, [&] { return scope.Saw("OnConnectedToServer", 0); }));
    EXPECT_EQ(net.GetPeerType(), NetworkManager::kClient);
    EXPECT_EQ(net.GetPlayerID(), 4);
    EXPECT_EQ(net.FindOwner(NetworkViewID::Allocated(35)), 4);
    EXPECT_EQ(net.FindOwner(NetworkViewID::Allocated(5)), 0);

    NetworkView* view = scope.AddView("Buoy", NetworkViewID::Allocated(5));
    Transform* t = view->GetGameObject().QueryComponent<Transform>();
    auto state = [&](uint8_t type, float y) {
        BitStream s;
        s.Write(uint8_t(27));
        s.Write(uint64_t(1234));
        s.Write(type);
        WriteCompressedViewID(NetworkViewID::Allocated(5), s);
        std::vector<uint8_t> next;
        StatePacker packer(s, &next, nullptr, 0, false);
        Vector3f p = {0, y, 0}, sc = {1, 1, 1};
        Quaternionf r = {0, 0, 0, 1};
        packer.Serialize(p, 1e-5f);
        packer.Serialize(r, 1e-4f);
        packer.Serialize(sc, 1e-5f);
        return s;
    };
    // An update before the initial state is refused; the initial state applies.
    server.Send(state(127, 9.0f));
    server.Send(state(128, 7.0f));
    ASSERT_TRUE(Exchange(net, server, [&] { return t->GetLocalPosition().y == 7.0f; }));
    // A view this client owns takes no state from outside.
    NetworkView* own = scope.AddView("Own", NetworkViewID::Allocated(31));
    EXPECT_NE(own->GetOwnerAddress().binaryAddress, 0u);

    // A batch request goes out once fewer than the minimum (100) identifiers are left.
    net.AllocateViewID();
    ASSERT_TRUE(Exchange(net, server, [&] { return server.Find(11) != nullptr; }));
    EXPECT_EQ(net.GetViewIDAllocator().OutstandingRequests(), 1);

    server.peer.Shutdown(100);
    ASSERT_TRUE(Exchange(net, server, [&] { return scope.Saw("OnDisconnectedFromServer", 19); }));
    EXPECT_EQ(net.GetPeerType(), NetworkManager::kDisconnected);
}

TEST(NetworkManager, ConnectionIndicesAreReusedAndResetInitialStates)
{
    ManagerScope scope;
    NetworkManager& net = *scope.manager;
    NetworkView* view = scope.AddView("Ship", NetworkViewID::Scene(1));
    EXPECT_EQ(net.AllocateConnectionIndex(), 0);
    EXPECT_EQ(net.AllocateConnectionIndex(), 1);
    view->SetInitialStateSent(1, true);
    EXPECT_TRUE(view->IsInScope(1));
    view->SetScope(1, false);
    EXPECT_FALSE(view->IsInScope(1));
    EXPECT_TRUE(view->IsInScope(5)) << "past the set: in scope, and the set grows";
    EXPECT_FALSE(view->IsInScope(4)) << "indices below that were never set read out of scope";
    // Scene identifiers: the next one is the largest plus one; a duplicate is replaced.
    scope.AddView("A", NetworkViewID::Scene(2));
    scope.AddView("B", NetworkViewID::Scene(7));
    EXPECT_EQ(net.AllocateSceneViewID(), NetworkViewID::Scene(8));
    EXPECT_EQ(net.ValidateSceneViewID(nullptr, NetworkViewID::Scene(7)), NetworkViewID::Scene(8));
    EXPECT_EQ(net.ValidateSceneViewID(nullptr, NetworkViewID::Scene(9)), NetworkViewID::Scene(9));
}

TEST(NetworkView, RigidBodiesTravelThroughThePhysicsModule)
{
    IPhysics* physics = GetPhysicsModuleInterface();
    if (physics == nullptr)
        GTEST_SKIP() << "no physics module in this engine";
    ManagerScope scope;
    auto makeBody = [&](const char* name) {
        GameObject* go =
            CreateGameObjectWithComponentList(name, true, 0, "Transform", "Rigidbody", "NetworkView", nullptr);
        scope.objects.push_back(go);
        NetworkView* view = go->QueryComponent<NetworkView>();
        view->SetViewID(NetworkViewID::Scene(9));
        Component* body = nullptr;
        for (int32_t i = 0; i < go->GetComponentCount(); ++i)
            if (std::string(go->GetComponentAtIndex(i).GetClassName()) == "Rigidbody")
                body = &go->GetComponentAtIndex(i);
        view->SetObserved(body);
        return std::make_pair(view, body);
    };
    auto [sender, senderBody] = makeBody("Sent");
    ASSERT_NE(senderBody, nullptr);
    BodyState state;
    state.position = Vector3f(1, 2, 3);
    state.velocity = Vector3f(0, -4, 0);
    physics->SetBodyState(reinterpret_cast<Rigidbody&>(*senderBody), state);
    BitStream stream;
    std::vector<uint8_t> sent;
    EXPECT_TRUE(sender->PackState(stream, nullptr, 0, &sent, 128));
    EXPECT_EQ(sent.size(), 13u * 4) << "position, rotation, velocity, angular velocity";

    auto [receiver, receiverBody] = makeBody("Received");
    stream.ResetReadPointer();
    stream.IgnoreBits(8 + 64 + 8);
    NetworkViewID id;
    ASSERT_TRUE(ReadCompressedViewID(id, stream));
    std::vector<uint8_t> received;
    StatePacker packer(stream, &received, nullptr, 0, true);
    NetworkMessageInfo info;
    receiver->UnpackState(packer, info);
    BodyState back;
    physics->GetBodyState(reinterpret_cast<Rigidbody&>(*receiverBody), back);
    EXPECT_NEAR(back.position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(back.velocity.y, -4.0f, 1e-5f);
    EXPECT_EQ(received, sent);
}

TEST(NetworkManager, ApplicationQuitActsOnlyWhenTheQuitStands)
{
    ManagerScope scope;
    NetworkManager& net = *scope.manager;
    ASSERT_EQ(net.InitializeServer(2, 0, false, "127.0.0.1"), 0);
    NetworkManager::SetQuitQuery([] { return false; });
    net.OnApplicationQuit();
    EXPECT_EQ(net.GetPeerType(), NetworkManager::kServer);
    EXPECT_NE(net.GetLocalPort(), 0);
    NetworkManager::SetQuitQuery([] { return true; });
    net.OnApplicationQuit();
    EXPECT_EQ(net.GetPeerType(), NetworkManager::kDisconnected);
    EXPECT_EQ(net.GetLocalPort(), 0);
    EXPECT_TRUE(scope.Saw("OnDisconnectedFromServer", 19));
    NetworkManager::SetQuitQuery(nullptr);
}

TEST(NetworkManager, PlayerQueriesForUnknownPlayersAndTheGroupMasks)
{
    ManagerScope scope;
    NetworkManager& net = *scope.manager;
    for (int32_t index : {-2, -1, 0, 5})
    {
        EXPECT_EQ(net.GetIPAddress(index), "") << index;
        EXPECT_EQ(net.GetPort(index), 0) << index;
        EXPECT_EQ(net.GetGUID(index), "0") << index;
    }
    EXPECT_EQ(net.GetLocalPort(), 0) << "no peer running";
    EXPECT_FALSE(net.MaySendToPlayer(netkit::kUnassignedAddress, 0));
    ASSERT_EQ(net.InitializeServer(2, 0, false, "127.0.0.1"), 0);
    Remote client;
    JoinServer(scope, client);
    net.SetSendingEnabled(1, 4, false);
    EXPECT_FALSE(net.MaySendToPlayer(net.GetPlayers()[0].address, 4));
    EXPECT_TRUE(net.MaySendToPlayer(net.GetPlayers()[0].address, 5));
    EXPECT_FALSE(net.MaySendToPlayer(net.GetPlayers()[0].address, 36)) << "groups are taken modulo 32";
}

// A server behind the relay proxy: it is granted a relay port, and the password it asks for is
// checked for proxied clients too (the proxy passes on the one the client gave it).
TEST(NetworkManager, ServerBehindTheProxyChecksProxiedClientsPasswords)
{
    netkit::ProxyServer proxy;
    netkit::ProxyOptions options;
    options.port = 0;
    ASSERT_TRUE(proxy.Start(options));
    ManagerScope scope;
    NetworkManager& net = *scope.manager;
    net.SetUseProxy(true);
    ASSERT_TRUE(net.SetProxyAddress("127.0.0.1", proxy.Port()));
    ASSERT_EQ(net.InitializeServer(4, 0, false, "127.0.0.1"), 0);
    net.SetIncomingPassword("harbour");
    auto run = [&](const std::function<bool()>& done, std::vector<Remote*> remotes) {
        const uint64_t end = netkit::TimeMs() + 3000;
        while (netkit::TimeMs() < end)
        {
            net.NetworkUpdate();
            proxy.Update();
            for (Remote* r : remotes)
                r->Pump();
            if (done())
                return true;
            netkit::Sleep(1);
        }
        return false;
    };
    ASSERT_TRUE(run([&] { return scope.Saw("OnServerInitialized", -2); }, {}));
    EXPECT_NE(net.GetRelayPort(), 0);
    EXPECT_EQ(net.GetPort(-2), net.GetRelayPort());
    EXPECT_EQ(net.GetIPAddress(-2), "127.0.0.1");

    Address target;
    target.SetBinaryAddress("127.0.0.1");
    target.port = net.GetRelayPort();
    struct Case
    {
        const char* password;
        bool joins;
    };
    const Case cases[] = {{"wrong", false}, {"", false}, {"harbour", true}};
    for (const Case& c : cases)
    {
        Remote client;
        ASSERT_TRUE(client.peer.Connect("127.0.0.1", proxy.Port(), nullptr, 0));
        ASSERT_TRUE(run([&] { return client.Find(netkit::kMsgConnectionRequestAccepted) != nullptr; }, {&client}));
        BitStream init;
        init.Write(uint8_t(netkit::kMsgProxyClientInit));
        init.Write(int32_t(1));
        init.Write(netkit::InvertedAddressWord(target));
        init.Write(target.port);
        const std::string password = c.password;
        init.WriteBit(!password.empty());
        if (!password.empty())
        {
            init.Write(uint64_t(password.size()));
            init.WriteBytes(reinterpret_cast<const uint8_t*>(password.data()), password.size());
        }
        init.WriteBit(false);
        init.Write(int32_t(1));
        client.Send(init);
        const uint8_t answer = c.joins ? 129 : netkit::kMsgInvalidPassword;
        ASSERT_TRUE(run([&] { return client.Find(answer) != nullptr; }, {&client})) << c.password;
        EXPECT_EQ(net.GetPlayers().size(), c.joins ? 1u : 0u) << c.password;
        EXPECT_EQ(scope.Saw("OnPlayerConnected", 1), c.joins) << c.password;
        if (!c.joins)
        {
            EXPECT_TRUE(run([&] { return client.Find(netkit::kMsgDisconnectionNotification) != nullptr; }, {&client}))
                << "the proxy closes a refused client";
        }
    }
}

// Reaching a server by its GUID: an unreadable GUID fails at once; a GUID the facilitator does
// not know ends with "OnFailedToConnect" 69.
TEST(NetworkManager, ConnectByGUIDGoesThroughTheFacilitator)
{
    netkit::NatFacilitator facilitator;
    ASSERT_TRUE(facilitator.Start("127.0.0.1", 0));
    ManagerScope scope;
    NetworkManager& net = *scope.manager;
    ASSERT_TRUE(net.SetFacilitatorAddress("127.0.0.1", facilitator.Port()));
    for (const char* bad : {"", "abc", "12x", "-5", "18446744073709551616"})
        EXPECT_EQ(net.ConnectByGUID(bad, "", "127.0.0.1"), -3) << bad;
    EXPECT_FALSE(net.IsNATPunchActive());

    ASSERT_EQ(net.ConnectByGUID("12345", "", "127.0.0.1"), 0);
    EXPECT_TRUE(net.IsNATPunchActive());
    const uint64_t end = netkit::TimeMs() + 3000;
    while (!scope.Saw("OnFailedToConnect", 69) && netkit::TimeMs() < end)
    {
        net.NetworkUpdate();
        facilitator.Update();
        netkit::Sleep(1);
    }
    EXPECT_TRUE(scope.Saw("OnFailedToConnect", 69));
    EXPECT_EQ(net.GetPeerType(), 0) << "a failed attempt leaves the peer type";
}

// A client through the proxy, refused by the server behind it: the refusal is the server's
// ("OnFailedToConnect" 23 with the remote system's text, not the proxy's).
TEST(NetworkManager, ClientThroughTheProxyHearsTheServersRefusal)
{
    netkit::ProxyServer proxy;
    netkit::ProxyOptions options;
    options.port = 0;
    ASSERT_TRUE(proxy.Start(options));
    Address proxyAddress;
    proxyAddress.SetBinaryAddress("127.0.0.1");
    proxyAddress.port = proxy.Port();
    // The server: a plain peer granted a relay port that refuses whoever asks.
    Remote server;
    ASSERT_TRUE(server.peer.Connect("127.0.0.1", proxy.Port(), nullptr, 0));
    ManagerScope scope;
    NetworkManager& net = *scope.manager;
    auto run = [&](const std::function<bool()>& done) {
        const uint64_t end = netkit::TimeMs() + 3000;
        while (netkit::TimeMs() < end)
        {
            net.NetworkUpdate();
            proxy.Update();
            server.Pump();
            if (done())
                return true;
            netkit::Sleep(1);
        }
        return false;
    };
    ASSERT_TRUE(run([&] { return server.Find(netkit::kMsgConnectionRequestAccepted) != nullptr; }));
    BitStream init;
    init.Write(uint8_t(netkit::kMsgProxyServerInit));
    init.Write(int32_t(1));
    server.Send(init);
    ASSERT_TRUE(run([&] { return server.Find(netkit::kMsgProxyServerInit) != nullptr; }));
    ASSERT_EQ(proxy.Servers().size(), 1u);

    LogRecorder log;
    net.SetUseProxy(true);
    ASSERT_TRUE(net.SetProxyAddress("127.0.0.1", proxy.Port()));
    ASSERT_EQ(net.Connect("127.0.0.1", proxy.Servers()[0].relayPort, "guess", "127.0.0.1"), 0);
    ASSERT_TRUE(run([&] { return server.Find(netkit::kMsgProxyRelayed) != nullptr; }));
    const std::vector<uint8_t>& relayed = *server.Find(netkit::kMsgProxyRelayed);
    ASSERT_GE(relayed.size(), 8u);
    EXPECT_EQ(relayed[7], netkit::kMsgClientInit);
    std::vector<uint8_t> refusal(relayed.begin(), relayed.begin() + 7);
    refusal[0] = netkit::kMsgRelayHeader;
    refusal.push_back(netkit::kMsgInvalidPassword);
    server.peer.Send(refusal.data(), refusal.size(), 1, 3, 0, proxyAddress, false);
    ASSERT_TRUE(run([&] { return scope.Saw("OnFailedToConnect", 23); }));
    EXPECT_EQ(log.Count(kLogTypeError, "The remote system is using a password"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "The proxy server is using a password"), 0u);
    EXPECT_EQ(net.GetPeerType(), 0);
}
