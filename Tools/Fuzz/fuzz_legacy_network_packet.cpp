// Fuzzes the legacy networking's readers of peer data: the first byte picks the reader, the rest
// is the input. 0: a packet from a connected player through the server's message table (state
// updates, calls by name with the built-in instantiate, destroy and batch calls, removals,
// proxy messages); 1: the same from the server on a client; 2: the state packer's reads with
// and without a previous state; 3: the master server's host table; 4: compressed view
// identifiers; 5: the relay proxy's handling of what servers and clients send it (the next byte
// picks the sender); 6: array arguments of calls by name. Nothing may crash, read out of bounds
// or allocate beyond what the input holds.
#include "Kits/NetworkingKit/Plugins.h"
#include "Kits/NetworkingKit/Proxy.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/RPCArguments.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Player/EngineStartup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct Sides
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    netkit::Address player;
    netkit::Address serverAddress;
};

NetworkManager* MakeManager()
{
    NetworkManager* net = static_cast<NetworkManager*>(
        Object::Produce(TypeOf<NetworkManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    net->ResetToDefaults();
    net->SetMessageSink([](const MessageIdentifier&, bool, int32_t) {});
    return net;
}

netkit::Packet PacketOf(const std::vector<uint8_t>& bytes, const netkit::Address& from)
{
    netkit::Packet packet;
    packet.systemAddress = from;
    packet.guid.g = 7;
    packet.data = const_cast<uint8_t*>(bytes.data());
    packet.length = static_cast<uint32_t>(bytes.size());
    packet.bitSize = packet.length * 8;
    return packet;
}

Sides& Setup()
{
    static Sides sides = [] {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        options.graphicsDevice = false;
        if (!StartEngine(options))
            std::abort();
        Sides s;
        s.player.SetBinaryAddress("127.0.0.1");
        s.player.port = 9;
        s.serverAddress = s.player;
        s.serverAddress.port = 10;
        // The server, with one player that joined from `player`.
        s.server = MakeManager();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, s.server);
        if (s.server->InitializeServer(4, 0, false, "127.0.0.1") != 0)
            std::abort();
        std::vector<uint8_t> init = {131, 0, 0, 0, 1};
        netkit::Packet join = PacketOf(init, s.player);
        s.server->HandlePacket(join);
        GameObject* go = CreateGameObjectWithComponentList("View", true, 0, "Transform", "NetworkView", nullptr);
        NetworkView* view = go->QueryComponent<NetworkView>();
        view->SetViewID(NetworkViewID::Scene(1));
        view->SetObserved(go->QueryComponent<Transform>());
        GameObject* other = CreateGameObjectWithComponentList("Other", true, 0, "Transform", "NetworkView", nullptr);
        NetworkView* unreliable = other->QueryComponent<NetworkView>();
        unreliable->SetViewID(NetworkViewID::Allocated(1));
        unreliable->SetStateSynchronization(NetworkView::kUnreliable);
        unreliable->SetObserved(other->QueryComponent<Transform>());
        // The client side answers to the server at `serverAddress`.
        s.client = MakeManager();
        std::vector<uint8_t> welcome = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 1};
        netkit::Packet accepted = PacketOf(welcome, s.serverAddress);
        s.client->HandlePacket(accepted);
        return s;
    }();
    return sides;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Sides& sides = Setup();
    const std::vector<uint8_t> input(data + 1, data + size);
    switch (data[0] % 7)
    {
        case 0:
        {
            SetManagerPtrInContext(ManagerContext::kNetworkManager, sides.server);
            netkit::Packet packet = PacketOf(input, sides.player);
            sides.server->HandlePacket(packet);
            // A removal or a disconnection may have dropped the player: let it join again.
            if (sides.server->GetPlayers().empty())
            {
                std::vector<uint8_t> init = {131, 0, 0, 0, 1};
                netkit::Packet join = PacketOf(init, sides.player);
                sides.server->HandlePacket(join);
            }
            break;
        }
        case 1:
        {
            SetManagerPtrInContext(ManagerContext::kNetworkManager, sides.client);
            netkit::Packet packet = PacketOf(input, sides.serverAddress);
            sides.client->HandlePacket(packet);
            SetManagerPtrInContext(ManagerContext::kNetworkManager, sides.server);
            break;
        }
        case 2:
        {
            netkit::BitStream stream(input.data(), input.size());
            const size_t half = input.size() / 2;
            std::vector<uint8_t> next;
            StatePacker packer(stream, (input.size() & 1) ? &next : nullptr, input.data(), static_cast<int>(half),
                               true);
            bool b = false;
            char c = 0;
            short s = 0;
            int i = 0;
            float f = 0;
            Vector3f v = {0, 0, 0};
            Quaternionf q = {0, 0, 0, 1};
            NetworkViewID id;
            std::string text;
            uint8_t bytes[16];
            for (int round = 0; round < 4 && stream.BitsLeft() > 0; ++round)
            {
                packer.Serialize(b);
                packer.Serialize(c);
                packer.Serialize(s);
                packer.Serialize(i);
                packer.Serialize(f, 0.0f);
                packer.Serialize(v, 0.0f);
                packer.Serialize(q, 0.0f);
                packer.Serialize(id);
                packer.Serialize(text);
                if (text.size() > StatePacker::kTextLimit)
                    std::abort();
                if (!(input.size() & 1))
                    packer.Serialize(bytes, static_cast<int>(sizeof(bytes)));
            }
            break;
        }
        case 3:
        {
            netkit::Table table;
            std::vector<uint8_t> reply(input);
            reply.insert(reply.begin(), netkit::kMsgDatabaseQueryReply);
            if (netkit::ReadPacketStructure(reply.data(), reply.size(), table))
                for (const auto& row : table.rows)
                    if (row.cells.size() != table.columns.size())
                        std::abort();
            break;
        }
        case 5:
        {
            // Three senders: whoever registers first as a server, a client, a stranger.
            static netkit::ProxyServer proxy;
            if (input.empty())
                break;
            netkit::Address from;
            from.SetBinaryAddress("127.0.0.1");
            from.port = static_cast<uint16_t>(20 + input[0] % 3);
            const std::vector<uint8_t> rest(input.begin() + 1, input.end());
            netkit::Packet packet = PacketOf(rest, from);
            proxy.HandlePacket(packet);
            if (proxy.Servers().size() > 3 || proxy.Clients().size() > 3)
                std::abort();
            break;
        }
        case 6:
        {
            netkit::BitStream stream(input.data(), input.size());
            StatePacker packer(stream, nullptr, nullptr, 0, true);
            const RPCValueKind kinds[] = {RPCValueKind::kBool,   RPCValueKind::kByte,    RPCValueKind::kInt,
                                          RPCValueKind::kFloat,  RPCValueKind::kString,  RPCValueKind::kPlayer,
                                          RPCValueKind::kViewID, RPCValueKind::kVector3, RPCValueKind::kQuaternion};
            for (RPCValueKind kind : kinds)
            {
                const size_t before = stream.BitsLeft();
                int32_t count = 0;
                if (!ReadRPCArrayCount(stream, kind, count))
                    break;
                if (static_cast<uint64_t>(count) * RPCValueMinimumBits(kind) > before)
                    std::abort();
                for (int32_t n = 0; n < count && packer.IsOk(); ++n)
                {
                    std::string text;
                    NetworkViewID id;
                    int i = 0;
                    if (kind == RPCValueKind::kString)
                        packer.Serialize(text);
                    else if (kind == RPCValueKind::kViewID)
                        packer.Serialize(id);
                    else
                        packer.Serialize(i);
                }
            }
            break;
        }
        default:
        {
            netkit::BitStream stream(input.data(), input.size());
            NetworkViewID id;
            while (ReadCompressedViewID(id, stream))
            {
                netkit::BitStream again;
                WriteCompressedViewID(id, again);
                NetworkViewID back;
                if (!id.IsUnassigned() && (!ReadCompressedViewID(back, again) || back != id))
                    std::abort();
            }
            break;
        }
    }
    return 0;
}
