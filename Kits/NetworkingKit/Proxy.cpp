#include "Kits/NetworkingKit/Proxy.h"

#include "Kits/NetworkingKit/TextCompressor.h"

#include <algorithm>

namespace netkit
{
namespace
{
// The longest password a client init may carry: the same limit a peer's hand-shake has.
constexpr uint64_t kPasswordLimit = 255;
constexpr uint64_t kCloseDelayMs = 200;
} // namespace

bool ProxyServer::Start(const ProxyOptions& options)
{
    Stop();
    m_Options = options;
    SocketDescriptor socket;
    socket.port = options.port;
    socket.hostAddress = options.bindAddress;
    if (!m_Peer.Startup(options.maxConnections, 1, socket))
        return false;
    m_Peer.SetMaximumIncomingConnections(options.maxConnections);
    m_Peer.SetIncomingPassword(options.password.data(), static_cast<int>(options.password.size()));
    if (m_Options.firstRelayPort == 0)
        m_Options.firstRelayPort = static_cast<uint16_t>(m_Peer.LocalPort() + 1);
    return true;
}

void ProxyServer::Stop()
{
    if (m_Peer.IsActive())
        m_Peer.Shutdown(100);
    m_Servers.clear();
    m_Clients.clear();
}

void ProxyServer::Update()
{
    // Calls by name are relayed, never run here.
    while (Packet* packet = m_Peer.ReceiveIgnoreRPC())
    {
        HandlePacket(*packet);
        m_Peer.DeallocatePacket(packet);
    }
    const uint64_t now = TimeMs();
    for (RelayedClient& c : m_Clients)
        if (c.refused && c.closeAtMs != 0 && now >= c.closeAtMs)
        {
            c.closeAtMs = 0;
            m_Peer.CloseConnection(c.address, true);
        }
}

void ProxyServer::HandlePacket(const Packet& packet)
{
    const uint8_t id = packet.length > 0 ? packet.data[0] : 0;
    const Address from = packet.systemAddress;
    if (id == kMsgDisconnectionNotification || id == kMsgConnectionLost)
        HandleLeaving(from);
    else if (RelayedClient* client = FindClient(from))
        HandleFromClient(packet, *client);
    else if (FindServer(from) != nullptr)
        HandleFromServer(packet);
    else if (id == kMsgProxyServerInit)
        HandleServerInit(packet);
    else if (id == kMsgProxyClientInit)
        HandleClientInit(packet);
    // Anything else comes from a connection that has not said what it is: dropped.
}

void ProxyServer::HandleServerInit(const Packet& packet)
{
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    int32_t version = 0;
    if (!in.Read(version))
        return;
    uint16_t port = 0;
    for (unsigned i = 0; i < m_Options.relayPortCount && port == 0; ++i)
    {
        const uint32_t candidate = uint32_t(m_Options.firstRelayPort) + i;
        if (candidate > 0xFFFF)
            break;
        const bool used = std::any_of(m_Servers.begin(), m_Servers.end(),
                                      [&](const RelayedServer& s) { return s.relayPort == candidate; });
        if (!used)
            port = static_cast<uint16_t>(candidate);
    }
    if (port != 0)
        m_Servers.push_back({packet.systemAddress, port});
    BitStream answer;
    answer.Write(static_cast<uint8_t>(kMsgProxyServerInit));
    answer.Write(kVersion);
    answer.Write(port);
    m_Peer.Send(&answer, kPriorityHigh, kReliableOrdered, 0, packet.systemAddress, false);
}

const ProxyServer::RelayedServer* ProxyServer::FindServerForTarget(const Address& target) const
{
    for (const RelayedServer& s : m_Servers)
        if (s.address == target)
            return &s;
    // The relay port names the server whatever address of this machine the client used.
    for (const RelayedServer& s : m_Servers)
        if (s.relayPort == target.port)
            return &s;
    return nullptr;
}

ProxyServer::RelayedServer* ProxyServer::FindServer(const Address& address)
{
    for (RelayedServer& s : m_Servers)
        if (s.address == address)
            return &s;
    return nullptr;
}

ProxyServer::RelayedClient* ProxyServer::FindClient(const Address& address)
{
    for (RelayedClient& c : m_Clients)
        if (c.address == address)
            return &c;
    return nullptr;
}

void ProxyServer::Refuse(const Address& client, uint8_t id)
{
    const uint8_t answer[1] = {id};
    m_Peer.Send(answer, 1, kPriorityHigh, kReliableOrdered, 0, client, false);
    RelayedClient* known = FindClient(client);
    if (known == nullptr)
    {
        m_Clients.push_back({client, kUnassignedAddress});
        known = &m_Clients.back();
    }
    CloseLater(*known);
}

void ProxyServer::CloseLater(RelayedClient& client)
{
    // Closing drops what is still queued for the connection: the answer gets time to arrive.
    client.refused = true;
    client.closeAtMs = TimeMs() + kCloseDelayMs;
}

void ProxyServer::HandleClientInit(const Packet& packet)
{
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    int32_t version = 0, trailer = 0;
    uint32_t word = 0;
    uint16_t port = 0;
    bool hasPassword = false, nat = false;
    std::string password;
    bool ok = in.Read(version) && in.Read(word) && in.Read(port) && in.ReadBit(hasPassword);
    if (ok && hasPassword)
    {
        uint64_t length = 0;
        ok = in.Read(length) && length <= kPasswordLimit && length * 8 <= in.BitsLeft();
        if (ok)
        {
            password.resize(static_cast<size_t>(length));
            ok = in.ReadBytes(reinterpret_cast<uint8_t*>(password.data()), password.size());
        }
    }
    ok = ok && in.ReadBit(nat) && in.Read(trailer);
    if (!ok)
    {
        Refuse(packet.systemAddress, kMsgConnectionAttemptFailed);
        return;
    }
    const RelayedServer* server = FindServerForTarget(AddressFromInvertedWord(word, port));
    if (server == nullptr)
    {
        Refuse(packet.systemAddress, kMsgConnectionAttemptFailed);
        return;
    }
    m_Clients.push_back({packet.systemAddress, server->address, false});
    BitStream init;
    init.Write(static_cast<uint8_t>(kMsgClientInit));
    init.Write(kVersion);
    init.Write(version);
    init.WriteBit(hasPassword);
    if (hasPassword)
        TextCompressor::EncodeString(password, static_cast<unsigned>(kPasswordLimit + 1), init);
    SendRelayed(packet.systemAddress, server->address, init.Data(), init.ByteCount());
}

bool ProxyServer::SendRelayed(const Address& client, const Address& server, const uint8_t* data, size_t length,
                              int reliability)
{
    BitStream out;
    out.Write(static_cast<uint8_t>(kMsgProxyRelayed));
    out.Write(InvertedAddressWord(client));
    out.Write(client.port);
    out.WriteBytes(data, length);
    return m_Peer.Send(&out, kPriorityHigh, reliability, 0, server, false);
}

void ProxyServer::HandleFromClient(const Packet& packet, RelayedClient& client)
{
    if (client.refused || packet.length == 0)
        return;
    const uint8_t* data = packet.data;
    size_t length = packet.length;
    if (data[0] == kMsgProxyStateMarker)
    {
        ++data;
        --length;
    }
    if (length > 0)
        SendRelayed(client.address, client.server, data, length, packet.reliability);
}

void ProxyServer::HandleFromServer(const Packet& packet)
{
    if (packet.length < 7 || packet.data[0] != kMsgRelayHeader)
        return;
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    uint32_t word = 0;
    uint16_t port = 0;
    in.Read(word);
    in.Read(port);
    const Address target = AddressFromInvertedWord(word, port);
    RelayedClient* client = FindClient(target);
    // A server reaches only its own clients.
    if (client == nullptr || client->server != packet.systemAddress || packet.length == 7)
        return;
    // Passed on as it came: an unreliable state stays unreliable.
    m_Peer.Send(packet.data + 7, packet.length - 7, kPriorityHigh, packet.reliability, 0, target, false);
    if (packet.data[7] == kMsgInvalidPassword)
        CloseLater(*client);
}

void ProxyServer::HandleLeaving(const Address& address)
{
    if (RelayedClient* client = FindClient(address))
    {
        if (!client->refused && FindServer(client->server) != nullptr)
        {
            const uint8_t leaving[1] = {kMsgDisconnectionNotification};
            SendRelayed(client->address, client->server, leaving, 1);
        }
        m_Clients.erase(m_Clients.begin() + (client - m_Clients.data()));
        return;
    }
    if (FindServer(address) == nullptr)
        return;
    m_Servers.erase(std::remove_if(m_Servers.begin(), m_Servers.end(),
                                   [&](const RelayedServer& s) { return s.address == address; }),
                    m_Servers.end());
    for (const RelayedClient& c : m_Clients)
        if (c.server == address)
            m_Peer.CloseConnection(c.address, true);
    m_Clients.erase(
        std::remove_if(m_Clients.begin(), m_Clients.end(), [&](const RelayedClient& c) { return c.server == address; }),
        m_Clients.end());
}
} // namespace netkit
