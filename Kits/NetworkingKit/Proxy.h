#pragma once
// The relay proxy of the legacy networking: a peer that game servers and clients both connect
// to when the clients cannot reach the server directly. A server asks for relay service and is
// granted a relay port, the number its clients name to reach it; a client's init request names
// the server (the proxy's address and that relay port, or the server's own address) and from
// then on everything the client sends reaches the server wrapped with the client's address, and
// everything the server sends wrapped for a client reaches that client.
//
//     netkit::ProxyServer proxy;
//     proxy.Start({});             // 127.0.0.1:10746, relay ports 10747 on
//     for (;;) { proxy.Update(); netkit::Sleep(1); }
//
// Wire forms (first byte the message identifier, integers big-endian):
//   server init     [136][int32 version]                       server -> proxy
//   server answer   [136][int32 version][uint16 relay port]    proxy -> server (0: none free)
//   client init     [132][int32 version][server IPv4, every bit inverted][uint16 server port]
//                   [1 bit password follows: uint64 length, bytes][1 bit NAT][int32 version]
//   relayed         [135][client IPv4, inverted][uint16 client port][the client's message]
//                   proxy -> server; a client init arrives as [131][int32 proxy version]
//                   [int32 client version][1 bit password follows: the password as a text]
//   for a client    [134][client IPv4, inverted][uint16 client port][the message]   server -> proxy
// A client's state message starts with the marker 133, which the proxy drops. A client whose
// server is unknown or gone is told 15 (connection attempt failed) and closed; a client the
// server refuses (23) is closed after that answer reaches it. A client that leaves reaches its
// server as a relayed 19; a server that leaves takes its clients' connections with it. What is
// relayed keeps the reliability it came with.
//
// Main thread only; Update must run regularly.

#include "Kits/NetworkingKit/Peer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
enum : uint8_t
{
    kMsgProxyClientInit = 132,
    kMsgProxyStateMarker = 133,
    kMsgProxyRelayed = 135,
    kMsgProxyServerInit = 136,
    kMsgClientInit = 131,
};

struct ProxyOptions
{
    // Dotted IPv4; empty binds every interface.
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 10746;
    // Relay ports handed out, from `firstRelayPort` (0: the port after the proxy's) on.
    uint16_t firstRelayPort = 0;
    unsigned relayPortCount = 64;
    unsigned maxConnections = 256;
    // Asked of every server and client that connects; empty asks nothing.
    std::string password;
};

class ProxyServer
{
public:
    static constexpr int32_t kVersion = 1;

    ProxyServer() = default;
    ~ProxyServer() { Stop(); }
    ProxyServer(const ProxyServer&) = delete;
    ProxyServer& operator=(const ProxyServer&) = delete;

    bool Start(const ProxyOptions& options);
    void Stop();
    bool IsRunning() const { return m_Peer.IsActive(); }
    uint16_t Port() const { return m_Peer.LocalPort(); }
    // Handles every waiting packet.
    void Update();
    // One packet as Update handles it (the packet stays the caller's).
    void HandlePacket(const Packet& packet);

    struct RelayedServer
    {
        Address address;
        uint16_t relayPort = 0;
    };
    struct RelayedClient
    {
        Address address;
        Address server;
        // Refused: nothing more is relayed; the connection closes at `closeAtMs`.
        bool refused = false;
        uint64_t closeAtMs = 0;
    };
    const std::vector<RelayedServer>& Servers() const { return m_Servers; }
    const std::vector<RelayedClient>& Clients() const { return m_Clients; }

private:
    void HandleServerInit(const Packet& packet);
    void HandleClientInit(const Packet& packet);
    void HandleFromServer(const Packet& packet);
    void HandleFromClient(const Packet& packet, RelayedClient& client);
    void HandleLeaving(const Address& address);
    const RelayedServer* FindServerForTarget(const Address& target) const;
    RelayedServer* FindServer(const Address& address);
    RelayedClient* FindClient(const Address& address);
    void Refuse(const Address& client, uint8_t id);
    void CloseLater(RelayedClient& client);
    bool SendRelayed(const Address& client, const Address& server, const uint8_t* data, size_t length,
                     int reliability = kReliableOrdered);

    Peer m_Peer;
    ProxyOptions m_Options;
    std::vector<RelayedServer> m_Servers;
    std::vector<RelayedClient> m_Clients;
};
} // namespace netkit
