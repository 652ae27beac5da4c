#include "Kits/NetworkingKit/Peer.h"

#include "Kits/NetworkingKit/TextCompressor.h"

#include <enet/enet.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <random>

namespace netkit
{
namespace
{
// ENet's library state is per process and counted here.
std::mutex s_EnetMutex;
int s_EnetUsers = 0;

bool AcquireEnet()
{
    std::lock_guard<std::mutex> lock(s_EnetMutex);
    if (s_EnetUsers == 0 && enet_initialize() != 0)
        return false;
    ++s_EnetUsers;
    return true;
}

void ReleaseEnet()
{
    std::lock_guard<std::mutex> lock(s_EnetMutex);
    if (s_EnetUsers > 0 && --s_EnetUsers == 0)
        enet_deinitialize();
}

// Channel 0 carries the connection's own control messages and reliable ordered data (each
// packet behind a kind byte), channel 1 unreliable sequenced data, channel 2 reliable data.
constexpr size_t kChannelCount = 3;
enum ControlKind : uint8_t
{
    kControlData = 0,
    kControlHello = 1,
    kControlAccept = 2,
    kControlRefuse = 3,
};
// Disconnect data: a peer that closes on purpose says so, so its partner can tell 19 from 20.
constexpr enet_uint32 kDisconnectNotify = 0x51u;
constexpr unsigned kRpcNameLimit = 256;
constexpr size_t kPasswordLimit = 256;
const uint8_t kPingMagic[5] = {0xFF, 'Q', 'N', 'K', 'P'};
constexpr size_t kPingSize = sizeof(kPingMagic) + 1;
constexpr uint8_t kPingRequest = 1;
constexpr uint8_t kPingRequestAccepting = 2;
constexpr uint8_t kPingAnswer = 3;

thread_local Peer* s_Servicing = nullptr;

int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*)
{
    if (s_Servicing == nullptr)
        return 0;
    return s_Servicing->InterceptDatagram(host->receivedData, host->receivedDataLength, host->receivedAddress.host,
                                          host->receivedAddress.port);
}

Address ToAddress(const ENetAddress& address)
{
    Address result;
    result.binaryAddress = address.host;
    result.port = address.port;
    return result;
}

} // namespace

struct Peer::Connection
{
    enum State
    {
        kConnecting,    // our attempt, not yet accepted
        kAwaitingHello, // their attempt, waiting for their password
        kConnected,
        kClosing, // closed on purpose here, or refused: no message when it ends
    };
    State state = kConnecting;
    bool outgoing = false;
    std::string password;
    PeerGuid guid;
    Address seenAs = kUnassignedAddress;
    uint16_t index = 0;
};

Peer::Peer()
{
    std::random_device device;
    std::mt19937_64 generator((static_cast<uint64_t>(device()) << 32) ^ device() ^ TimeMs());
    do
        m_Guid.g = generator();
    while (m_Guid == kUnassignedGuid);
}

Peer::~Peer()
{
    Shutdown(0);
    for (Packet* packet : m_Queue)
        DeallocatePacket(packet);
    m_Queue.clear();
    for (Plugin* plugin : m_Plugins)
        plugin->OnDetach(this);
}

bool Peer::Startup(unsigned maxConnections, int, const SocketDescriptor& socket)
{
    if (m_Host != nullptr || maxConnections == 0)
        return false;
    if (!m_EnetAcquired)
    {
        if (!AcquireEnet())
            return false;
        m_EnetAcquired = true;
    }
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = socket.port;
    if (!socket.hostAddress.empty())
    {
        Address parsed;
        if (!parsed.SetBinaryAddress(socket.hostAddress))
            return false;
        address.host = parsed.binaryAddress;
    }
    // One slot more than allowed, so an attempt beyond the limit is answered "full" instead of
    // never being answered.
    m_Host = enet_host_create(&address, maxConnections + 1, kChannelCount, 0, 0);
    if (m_Host == nullptr)
        return false;
    m_Host->intercept = Intercept;
    ENetAddress bound;
    if (enet_socket_get_address(m_Host->socket, &bound) == 0)
        m_BoundAddress = ToAddress(bound);
    else
        m_BoundAddress = ToAddress(address);
    if (m_BoundAddress.binaryAddress == ENET_HOST_ANY)
        m_BoundAddress.SetBinaryAddress("127.0.0.1");
    m_MaxConnections = maxConnections;
    return true;
}

void Peer::Shutdown(unsigned blockMs, uint8_t, int)
{
    if (m_Host == nullptr)
        return;
    bool anyConnected = false;
    for (auto& entry : m_Connections)
    {
        if (entry.second->state == Connection::kConnected || entry.second->state == Connection::kConnecting ||
            entry.second->state == Connection::kAwaitingHello)
        {
            enet_peer_disconnect(entry.first, kDisconnectNotify);
            anyConnected = true;
        }
        entry.second->state = Connection::kClosing;
    }
    enet_host_flush(m_Host);
    if (anyConnected && blockMs > 0)
    {
        const uint64_t end = TimeMs() + blockMs;
        ENetEvent event;
        s_Servicing = this;
        while (TimeMs() < end)
        {
            const int got = enet_host_service(m_Host, &event, 1);
            if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            if (got < 0)
                break;
            bool open = false;
            for (size_t i = 0; i < m_Host->peerCount; ++i)
                open = open || m_Host->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
            if (!open)
                break;
        }
        s_Servicing = nullptr;
    }
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_Connections.clear();
    m_BoundAddress = kUnassignedAddress;
    m_MaxConnections = 0;
    if (m_EnetAcquired)
    {
        ReleaseEnet();
        m_EnetAcquired = false;
    }
}

void Peer::SetIncomingPassword(const char* password, int length)
{
    if (password == nullptr || length <= 0)
        m_IncomingPassword.clear();
    else
        m_IncomingPassword.assign(password, std::min<size_t>(static_cast<size_t>(length), kPasswordLimit));
}

unsigned Peer::NumberOfConnections() const
{
    unsigned count = 0;
    for (const auto& entry : m_Connections)
        count += entry.second->state == Connection::kConnected ? 1 : 0;
    return count;
}

void Peer::AttachPlugin(Plugin* plugin)
{
    if (plugin == nullptr || std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
        return;
    m_Plugins.push_back(plugin);
    plugin->OnAttach(this);
}

void Peer::DetachPlugin(Plugin* plugin)
{
    auto it = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (it == m_Plugins.end())
        return;
    m_Plugins.erase(it);
    plugin->OnDetach(this);
}

bool Peer::Connect(const std::string& host, uint16_t port, const char* password, int passwordLength, unsigned,
                   unsigned attempts, unsigned msBetween, unsigned)
{
    if (m_Host == nullptr)
        return false;
    std::string name = host;
    const size_t colon = name.find(':');
    if (colon != std::string::npos)
    {
        const std::string portText = name.substr(colon + 1);
        name.resize(colon);
        char* end = nullptr;
        const long parsed = std::strtol(portText.c_str(), &end, 10);
        if (portText.empty() || *end != '\0' || parsed <= 0 || parsed > 65535)
            return false;
        port = static_cast<uint16_t>(parsed);
    }
    const std::string dotted = DomainNameToIP(name);
    Address target;
    if (dotted.empty() || !target.SetBinaryAddress(dotted))
        return false;
    target.port = port;
    if (FindPeer(target, false) != nullptr)
    {
        QueueMessage(kMsgAlreadyConnected, target, GetGuidFromSystemAddress(target));
        return true;
    }
    ENetAddress address;
    address.host = target.binaryAddress;
    address.port = port;
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
    if (peer == nullptr)
        return false;
    const enet_uint32 limit = std::max(1000u, std::max(attempts, 1u) * std::max(msBetween, 1u));
    enet_peer_timeout(peer, 0, limit, limit);
    auto connection = std::make_unique<Connection>();
    connection->state = Connection::kConnecting;
    connection->outgoing = true;
    if (password != nullptr && passwordLength > 0)
        connection->password.assign(password, std::min<size_t>(static_cast<size_t>(passwordLength), kPasswordLimit));
    connection->index = static_cast<uint16_t>(peer - m_Host->peers);
    m_Connections[peer] = std::move(connection);
    enet_host_flush(m_Host);
    return true;
}

void Peer::CloseConnection(const Address& target, bool notify, uint8_t, int)
{
    if (m_Host == nullptr)
        return;
    ENetPeer* peer = FindPeer(target, false);
    if (peer == nullptr)
        return;
    if (notify)
    {
        m_Connections[peer]->state = Connection::kClosing;
        enet_peer_disconnect(peer, kDisconnectNotify);
        enet_host_flush(m_Host);
    }
    else
    {
        enet_peer_reset(peer);
        m_Connections.erase(peer);
    }
}

bool Peer::IsConnected(const Address& target, bool includeInProgress, bool includeDisconnecting) const
{
    for (const auto& entry : m_Connections)
    {
        if (ToAddress(entry.first->address) != target)
            continue;
        switch (entry.second->state)
        {
            case Connection::kConnected: return true;
            case Connection::kConnecting:
            case Connection::kAwaitingHello: return includeInProgress;
            case Connection::kClosing: return includeDisconnecting;
        }
    }
    return false;
}

ENetPeer* Peer::FindPeer(const Address& address, bool established) const
{
    for (const auto& entry : m_Connections)
    {
        if (ToAddress(entry.first->address) != address)
            continue;
        if (entry.second->state == Connection::kClosing)
            continue;
        if (established && entry.second->state != Connection::kConnected)
            continue;
        return entry.first;
    }
    return nullptr;
}

Peer::Connection* Peer::FindConnection(const Address& address)
{
    ENetPeer* peer = FindPeer(address, false);
    return peer == nullptr ? nullptr : m_Connections[peer].get();
}

const Peer::Connection* Peer::FindConnection(const Address& address) const
{
    ENetPeer* peer = FindPeer(address, false);
    if (peer == nullptr)
        return nullptr;
    return m_Connections.find(peer)->second.get();
}

void Peer::QueuePacket(const uint8_t* data, size_t length, const Address& sender, const PeerGuid& guid, int reliability)
{
    Packet* packet = new Packet;
    packet->reliability = reliability;
    packet->systemAddress = sender;
    packet->guid = guid;
    packet->length = static_cast<uint32_t>(length);
    packet->bitSize = static_cast<uint32_t>(length * 8);
    packet->data = new uint8_t[length > 0 ? length : 1];
    if (length > 0)
        std::memcpy(packet->data, data, length);
    m_Queue.push_back(packet);
}

void Peer::QueueMessage(uint8_t id, const Address& sender, const PeerGuid& guid)
{
    QueuePacket(&id, 1, sender, guid);
}

void Peer::PushLocalPacket(const uint8_t* data, size_t length, const Address& sender, const PeerGuid& guid)
{
    QueuePacket(data, length, sender, guid);
}

bool Peer::SendControl(ENetPeer* peer, const BitStream& stream)
{
    ENetPacket* packet = enet_packet_create(stream.Data(), stream.ByteCount(), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr)
        return false;
    if (enet_peer_send(peer, 0, packet) != 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void Peer::HandleControl(ENetPeer* peer, Connection& connection, const uint8_t* data, size_t length)
{
    BitStream in(data, length);
    uint8_t kind = 0;
    in.Read(kind);
    const Address from = ToAddress(peer->address);
    if (kind == kControlHello && connection.state == Connection::kAwaitingHello)
    {
        uint64_t guid = 0;
        std::string password;
        if (!in.Read(guid) || !TextCompressor::DecodeString(password, kPasswordLimit + 1, in))
        {
            connection.state = Connection::kClosing;
            enet_peer_disconnect_later(peer, 0);
            return;
        }
        connection.guid.g = guid;
        BitStream reply;
        unsigned incoming = 0;
        for (const auto& entry : m_Connections)
            incoming += !entry.second->outgoing && entry.second->state == Connection::kConnected ? 1 : 0;
        uint8_t refusal = 0;
        if (!EqualInConstantTime(password, m_IncomingPassword))
            refusal = kMsgInvalidPassword;
        else if (incoming >= m_MaxIncoming)
            refusal = kMsgNoFreeIncomingConnections;
        if (refusal != 0)
        {
            reply.Write(static_cast<uint8_t>(kControlRefuse));
            reply.Write(refusal);
            SendControl(peer, reply);
            connection.state = Connection::kClosing;
            enet_peer_disconnect_later(peer, 0);
            return;
        }
        reply.Write(static_cast<uint8_t>(kControlAccept));
        reply.Write(m_Guid.g);
        reply.Write(static_cast<uint32_t>(peer->address.host));
        reply.Write(static_cast<uint16_t>(peer->address.port));
        SendControl(peer, reply);
        connection.state = Connection::kConnected;
        QueueMessage(kMsgNewIncomingConnection, from, connection.guid);
        return;
    }
    if (kind == kControlAccept && connection.state == Connection::kConnecting)
    {
        uint64_t guid = 0;
        uint32_t seenHost = 0;
        uint16_t seenPort = 0;
        if (!in.Read(guid) || !in.Read(seenHost) || !in.Read(seenPort))
            return;
        connection.guid.g = guid;
        connection.seenAs.binaryAddress = seenHost;
        connection.seenAs.port = seenPort;
        connection.state = Connection::kConnected;
        QueueMessage(kMsgConnectionRequestAccepted, from, connection.guid);
        return;
    }
    if (kind == kControlRefuse && connection.state == Connection::kConnecting)
    {
        uint8_t reason = 0;
        if (!in.Read(reason) || (reason != kMsgInvalidPassword && reason != kMsgNoFreeIncomingConnections))
            reason = kMsgConnectionAttemptFailed;
        connection.state = Connection::kClosing;
        QueueMessage(reason, from, kUnassignedGuid);
        return;
    }
    if (kind == kControlData && connection.state == Connection::kConnected && length > 1)
        QueuePacket(data + 1, length - 1, from, connection.guid);
    // Anything else (data before the hand-shake, a second hello, an unknown kind) is dropped.
}

void Peer::Pump()
{
    if (m_Host == nullptr)
        return;
    ENetEvent event;
    s_Servicing = this;
    while (m_Host != nullptr && enet_host_service(m_Host, &event, 0) > 0)
    {
        ENetPeer* peer = event.peer;
        const Address from = ToAddress(peer->address);
        auto found = m_Connections.find(peer);
        switch (event.type)
        {
            case ENET_EVENT_TYPE_CONNECT:
                if (found != m_Connections.end() && found->second->outgoing)
                {
                    BitStream hello;
                    hello.Write(static_cast<uint8_t>(kControlHello));
                    hello.Write(m_Guid.g);
                    TextCompressor::EncodeString(found->second->password, kPasswordLimit + 1, hello);
                    SendControl(peer, hello);
                    // Established connections use ENet's usual time-outs.
                    enet_peer_timeout(peer, 0, 0, 0);
                }
                else
                {
                    auto connection = std::make_unique<Connection>();
                    connection->state = Connection::kAwaitingHello;
                    connection->index = static_cast<uint16_t>(peer - m_Host->peers);
                    m_Connections[peer] = std::move(connection);
                }
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                if (found != m_Connections.end() && event.packet->dataLength > 0)
                {
                    if (event.channelID == 0)
                        HandleControl(peer, *found->second, event.packet->data, event.packet->dataLength);
                    else if (found->second->state == Connection::kConnected)
                        QueuePacket(event.packet->data, event.packet->dataLength, from, found->second->guid,
                                    event.channelID == 1 ? kUnreliableSequenced : kReliable);
                }
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                if (found != m_Connections.end())
                {
                    const Connection& connection = *found->second;
                    if (connection.state == Connection::kConnected)
                        QueueMessage(event.data == kDisconnectNotify ? kMsgDisconnectionNotification
                                                                     : kMsgConnectionLost,
                                     from, connection.guid);
                    else if (connection.state == Connection::kConnecting)
                        QueueMessage(kMsgConnectionAttemptFailed, from, kUnassignedGuid);
                    m_Connections.erase(found);
                }
                break;
            case ENET_EVENT_TYPE_NONE: break;
        }
    }
    s_Servicing = nullptr;
}

int Peer::InterceptDatagram(const uint8_t* data, size_t length, uint32_t host, uint16_t port)
{
    if (length == kNatProbeSize && std::memcmp(data, kNatProbeMagic, sizeof(kNatProbeMagic)) == 0)
    {
        if (m_AcceptNatProbes)
        {
            uint8_t probe[1 + 8];
            probe[0] = kMsgNatTypeProbe;
            std::memcpy(probe + 1, data + sizeof(kNatProbeMagic), 8);
            Address from;
            from.binaryAddress = host;
            from.port = port;
            QueuePacket(probe, sizeof(probe), from, kUnassignedGuid);
        }
        return 1;
    }
    if (length != kPingSize || std::memcmp(data, kPingMagic, sizeof(kPingMagic)) != 0)
        return 0;
    const uint8_t kind = data[sizeof(kPingMagic)];
    Address from;
    from.binaryAddress = host;
    from.port = port;
    if (kind == kPingAnswer)
    {
        QueueMessage(kMsgPong, from, kUnassignedGuid);
        return 1;
    }
    if (kind == kPingRequest || (kind == kPingRequestAccepting && NumberOfConnections() < m_MaxIncoming))
    {
        uint8_t answer[kPingSize];
        std::memcpy(answer, kPingMagic, sizeof(kPingMagic));
        answer[sizeof(kPingMagic)] = kPingAnswer;
        ENetAddress to;
        to.host = host;
        to.port = port;
        ENetBuffer buffer;
        buffer.data = answer;
        buffer.dataLength = sizeof(answer);
        enet_socket_send(m_Host->socket, &to, &buffer, 1);
    }
    return 1;
}

bool Peer::SendUnconnected(const uint8_t* data, size_t length, const Address& target)
{
    if (m_Host == nullptr || data == nullptr || length == 0 || target == kUnassignedAddress)
        return false;
    ENetAddress to;
    to.host = target.binaryAddress;
    to.port = target.port;
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(data);
    buffer.dataLength = length;
    return enet_socket_send(m_Host->socket, &to, &buffer, 1) == static_cast<int>(length);
}

bool Peer::Ping(const std::string& host, uint16_t port, bool onlyReplyOnAcceptingConnections)
{
    if (m_Host == nullptr)
        return false;
    Address target;
    const std::string dotted = DomainNameToIP(host);
    if (dotted.empty() || !target.SetBinaryAddress(dotted))
        return false;
    uint8_t request[kPingSize];
    std::memcpy(request, kPingMagic, sizeof(kPingMagic));
    request[sizeof(kPingMagic)] = onlyReplyOnAcceptingConnections ? kPingRequestAccepting : kPingRequest;
    ENetAddress to;
    to.host = target.binaryAddress;
    to.port = port;
    ENetBuffer buffer;
    buffer.data = request;
    buffer.dataLength = sizeof(request);
    return enet_socket_send(m_Host->socket, &to, &buffer, 1) == static_cast<int>(sizeof(request));
}

Packet* Peer::ReceiveIgnoreRPC()
{
    Pump();
    // A plug-in may detach itself or another while it runs.
    const std::vector<Plugin*> plugins = m_Plugins;
    for (Plugin* plugin : plugins)
        if (std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
            plugin->Update();
    while (!m_Queue.empty())
    {
        Packet* packet = m_Queue.front();
        m_Queue.pop_front();
        bool taken = false;
        for (Plugin* plugin : m_Plugins)
            if (plugin->OnReceive(*packet))
            {
                taken = true;
                break;
            }
        if (!taken)
            return packet;
        DeallocatePacket(packet);
    }
    return nullptr;
}

Packet* Peer::Receive()
{
    for (;;)
    {
        Packet* packet = ReceiveIgnoreRPC();
        if (packet == nullptr)
            return nullptr;
        uint8_t id = packet->length > 0 ? packet->data[0] : 0;
        if (id == kMsgTimestamp && packet->length >= 10)
            id = packet->data[9];
        if (id != kMsgRpc)
            return packet;
        HandleRPCPacket(packet->data, packet->length, packet->systemAddress);
        DeallocatePacket(packet);
    }
}

void Peer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

bool Peer::SendRaw(const uint8_t* data, size_t length, int reliability, const Address& target, bool broadcast)
{
    if (m_Host == nullptr || data == nullptr || length == 0)
        return false;
    uint8_t channel = 0;
    enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE;
    if (reliability == kUnreliable || reliability == kUnreliableSequenced)
    {
        channel = 1;
        flags = 0;
    }
    else if (reliability == kReliable)
        channel = 2;
    std::vector<uint8_t> framed;
    const uint8_t* bytes = data;
    size_t size = length;
    if (channel == 0)
    {
        framed.reserve(length + 1);
        framed.push_back(kControlData);
        framed.insert(framed.end(), data, data + length);
        bytes = framed.data();
        size = framed.size();
    }
    bool sent = false;
    for (const auto& entry : m_Connections)
    {
        if (entry.second->state != Connection::kConnected)
            continue;
        const bool match = ToAddress(entry.first->address) == target;
        if (broadcast ? match : !match)
            continue;
        ENetPacket* packet = enet_packet_create(bytes, size, flags);
        if (packet == nullptr)
            return false;
        if (enet_peer_send(entry.first, channel, packet) != 0)
        {
            enet_packet_destroy(packet);
            continue;
        }
        sent = true;
        if (!broadcast)
            break;
    }
    if (sent)
        enet_host_flush(m_Host);
    return sent;
}

bool Peer::Send(const BitStream* stream, int, int reliability, uint8_t, const Address& target, bool broadcast)
{
    if (stream == nullptr)
        return false;
    return SendRaw(stream->Data(), stream->ByteCount(), reliability, target, broadcast);
}

bool Peer::Send(const uint8_t* data, size_t length, int, int reliability, uint8_t, const Address& target,
                bool broadcast)
{
    return SendRaw(data, length, reliability, target, broadcast);
}

namespace
{
void WriteRpc(BitStream& out, const char* name, const BitStream* arguments, const uint64_t* timestamp)
{
    if (timestamp != nullptr)
    {
        out.Write(static_cast<uint8_t>(kMsgTimestamp));
        out.Write(*timestamp);
    }
    out.Write(static_cast<uint8_t>(kMsgRpc));
    TextCompressor::EncodeString(name, kRpcNameLimit, out);
    const uint32_t bits = arguments == nullptr ? 0 : static_cast<uint32_t>(arguments->BitCount());
    out.Write(bits);
    if (bits > 0)
        out.WriteBitsFrom(arguments->Data(), bits);
}
} // namespace

bool Peer::RPC(const char* name, const BitStream* arguments, int priority, int reliability, uint8_t channel,
               const Address& target, bool broadcast, const uint64_t* timestamp)
{
    if (name == nullptr || *name == '\0')
        return false;
    BitStream out;
    WriteRpc(out, name, arguments, timestamp);
    return Send(&out, priority, reliability, channel, target, broadcast);
}

bool Peer::RelayedRPC(const char* name, const BitStream* arguments, int priority, int reliability, uint8_t channel,
                      const Address& proxy, const Address& relayTarget, const uint64_t* timestamp)
{
    if (name == nullptr || *name == '\0')
        return false;
    BitStream out;
    out.Write(static_cast<uint8_t>(kMsgRelayHeader));
    out.Write(InvertedAddressWord(relayTarget));
    out.Write(relayTarget.port);
    WriteRpc(out, name, arguments, timestamp);
    return Send(&out, priority, reliability, channel, proxy, false);
}

void Peer::RegisterAsRemoteProcedureCall(const char* name, RPCHandler handler)
{
    if (name == nullptr || *name == '\0' || !handler)
        return;
    m_Rpcs[name] = std::move(handler);
}

void Peer::UnregisterAsRemoteProcedureCall(const char* name)
{
    if (name != nullptr)
        m_Rpcs.erase(name);
}

const char* Peer::HandleRPCPacket(const uint8_t* data, size_t length, const Address& sender)
{
    if (data == nullptr || length == 0)
        return "Empty remote procedure call packet";
    BitStream in(data, length);
    uint8_t id = 0;
    in.Read(id);
    uint64_t timestamp = 0;
    if (id == kMsgTimestamp)
    {
        if (!in.Read(timestamp) || !in.Read(id))
            return "Remote procedure call packet with a cut time stamp";
    }
    if (id != kMsgRpc)
        return "Not a remote procedure call packet";
    std::string name;
    if (!TextCompressor::DecodeString(name, kRpcNameLimit, in) || name.empty())
        return "Remote procedure call packet with an unreadable function name";
    uint32_t bits = 0;
    if (!in.Read(bits) || bits > in.BitsLeft())
        return "Remote procedure call packet with a wrong argument length";
    auto it = m_Rpcs.find(name);
    if (it == m_Rpcs.end())
    {
        m_RpcError = "Remote procedure call '" + name + "' is not registered";
        return m_RpcError.c_str();
    }
    std::vector<uint8_t> arguments((bits + 7) / 8);
    if (bits > 0)
        in.ReadBitsTo(arguments.data(), bits);
    RPCParameters parameters;
    parameters.input = arguments.empty() ? nullptr : arguments.data();
    parameters.numberOfBitsOfData = bits;
    parameters.sender = sender;
    parameters.remoteTimestamp = timestamp;
    parameters.functionName = it->first.c_str();
    parameters.recipient = this;
    // The handler may register or drop calls: run a copy.
    RPCHandler handler = it->second;
    handler(&parameters);
    return nullptr;
}

Address Peer::GetInternalID(const Address& target, int) const
{
    if (m_Host == nullptr)
        return kUnassignedAddress;
    if (target == kUnassignedAddress)
        return m_BoundAddress;
    Address own = m_BoundAddress;
    return own;
}

Address Peer::GetExternalID(const Address& target) const
{
    if (target == kUnassignedAddress)
    {
        for (const auto& entry : m_Connections)
            if (entry.second->state == Connection::kConnected && entry.second->seenAs != kUnassignedAddress)
                return entry.second->seenAs;
        return kUnassignedAddress;
    }
    const Connection* connection = FindConnection(target);
    return connection == nullptr ? kUnassignedAddress : connection->seenAs;
}

PeerGuid Peer::GetGuidFromSystemAddress(const Address& address) const
{
    if (address == kUnassignedAddress)
        return m_Guid;
    const Connection* connection = FindConnection(address);
    return connection == nullptr ? kUnassignedGuid : connection->guid;
}

uint16_t Peer::LocalPort() const
{
    return m_Host == nullptr ? 0 : m_BoundAddress.port;
}

Peer* PeerFactory::GetPeerInterface()
{
    return new Peer;
}

void PeerFactory::DestroyPeerInterface(Peer* peer)
{
    delete peer;
}
} // namespace netkit
