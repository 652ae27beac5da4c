#pragma once
// A peer of the networking kit: one ENet host that connects out, accepts in (with a password and
// a limit on incoming connections), sends with three reliabilities on their own ENet channels,
// calls remote procedures by name and hands out what happened as packets whose first byte is a
// message identifier (Types.h).
//
// Nothing runs behind the caller's back: every Receive services the host, so a peer must be
// received from regularly (the engine does it once a frame) to keep its connections alive.
// Packets are only ever made and released on the thread that receives.

#include "Kits/NetworkingKit/BitStream.h"
#include "Kits/NetworkingKit/Types.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace netkit
{
struct Packet
{
    Address systemAddress;
    PeerGuid guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
    // How the packet travelled (reliable ordered for everything the kit makes itself).
    int reliability = kReliableOrdered;
};

struct RPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    Address sender;
    // The caller's kit time when the call carried one, else 0.
    uint64_t remoteTimestamp = 0;
    const char* functionName = "";
    class Peer* recipient = nullptr;
};

using RPCHandler = std::function<void(RPCParameters*)>;

class Peer;

// Something that rides on a peer: it may send through it and add packets to its queue.
class Plugin
{
public:
    virtual ~Plugin() = default;
    virtual void OnAttach(Peer* peer) { m_Peer = peer; }
    virtual void OnDetach(Peer*) { m_Peer = nullptr; }
    // Each receive: first Update, then every packet is offered until a plug-in takes it (true:
    // the packet is the plug-in's business and goes no further).
    virtual void Update() {}
    virtual bool OnReceive(const struct Packet&) { return false; }
    Peer* AttachedPeer() const { return m_Peer; }

protected:
    Peer* m_Peer = nullptr;
};

struct SocketDescriptor
{
    uint16_t port = 0;
    // Dotted IPv4 text; empty binds every interface.
    std::string hostAddress;
};

class Peer
{
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // `maxConnections` counts incoming and outgoing connections together.
    bool Startup(unsigned maxConnections, int threadSleepMs, const SocketDescriptor& socket);
    void Shutdown(unsigned blockMs, uint8_t channel = 0, int priority = kPriorityLow);
    bool IsActive() const { return m_Host != nullptr; }
    void DisableSecurity() {}
    void SetIncomingPassword(const char* password, int length);
    const std::string& IncomingPassword() const { return m_IncomingPassword; }
    void SetMaximumIncomingConnections(unsigned count) { m_MaxIncoming = count; }
    unsigned MaximumIncomingConnections() const { return m_MaxIncoming; }
    unsigned MaximumNumberOfPeers() const { return m_MaxConnections; }
    // Established connections, both directions.
    unsigned NumberOfConnections() const;
    void SetOccasionalPing(bool on) { m_OccasionalPing = on; }
    void AttachPlugin(Plugin* plugin);
    void DetachPlugin(Plugin* plugin);

    // `host` may carry ":port", which then wins over `port`. False when the attempt cannot start
    // (not started, unreadable host, no free slot); the outcome arrives as 14, 15, 16, 18 or 23.
    bool Connect(const std::string& host, uint16_t port, const char* password, int passwordLength,
                 unsigned socketIndex = 0, unsigned sendConnectionAttemptCount = 12,
                 unsigned timeBetweenSendConnectionAttemptsMs = 500, unsigned timeoutMs = 0);
    void CloseConnection(const Address& target, bool sendDisconnectionNotification, uint8_t channel = 0,
                         int priority = kPriorityLow);
    bool IsConnected(const Address& target, bool includeInProgress = false, bool includeDisconnecting = false) const;

    // The next packet, remote procedure calls run on the spot.
    Packet* Receive();
    // The next packet, remote procedure calls included (see HandleRPCPacket).
    Packet* ReceiveIgnoreRPC();
    void DeallocatePacket(Packet* packet);

    bool Send(const BitStream* stream, int priority, int reliability, uint8_t channel, const Address& target,
              bool broadcast);
    bool Send(const uint8_t* data, size_t length, int priority, int reliability, uint8_t channel, const Address& target,
              bool broadcast);
    // A call of `name` with the argument bits; with a time stamp it travels behind marker 27.
    bool RPC(const char* name, const BitStream* arguments, int priority, int reliability, uint8_t channel,
             const Address& target, bool broadcast, const uint64_t* timestamp);
    // The same call wrapped as [134][target's address, bits inverted][target's port] and sent to
    // `proxy`, which passes it on.
    bool RelayedRPC(const char* name, const BitStream* arguments, int priority, int reliability, uint8_t channel,
                    const Address& proxy, const Address& relayTarget, const uint64_t* timestamp);
    void RegisterAsRemoteProcedureCall(const char* name, RPCHandler handler);
    void UnregisterAsRemoteProcedureCall(const char* name);
    bool IsRegistered(const std::string& name) const { return m_Rpcs.count(name) != 0; }
    // Runs the call a packet carries (message 11, optionally behind a time stamp): null, or the
    // text of what was wrong with it. A malformed packet is refused, never half run.
    const char* HandleRPCPacket(const uint8_t* data, size_t length, const Address& sender);

    // An unconnected ping; a peer that runs answers with a pong (28) carrying no payload.
    bool Ping(const std::string& host, uint16_t port, bool onlyReplyOnAcceptingConnections);

    // This peer's own address (the bound address; 127.0.0.1 when bound to every interface).
    Address GetInternalID(const Address& target = kUnassignedAddress, int index = 0) const;
    // How `target` sees this peer (learnt when the connection was accepted); unassigned target:
    // the first connection's view.
    Address GetExternalID(const Address& target) const;
    // The peer's own identity for the unassigned address, else the connected system's.
    PeerGuid GetGuidFromSystemAddress(const Address& address) const;
    uint16_t LocalPort() const;

    // A packet made here (by a plug-in) for the next Receive.
    void PushLocalPacket(const uint8_t* data, size_t length, const Address& sender, const PeerGuid& guid);
    // One datagram outside any connection, from this peer's socket (a NAT probe). False when the
    // peer is not started or the datagram could not be sent whole.
    bool SendUnconnected(const uint8_t* data, size_t length, const Address& target);
    // Whether NAT probe datagrams reach the plug-ins as 145 (the detection client asks for it);
    // otherwise they are dropped.
    void AcceptNatProbes(bool accept) { m_AcceptNatProbes = accept; }

    // Used by the host's raw-datagram hook.
    int InterceptDatagram(const uint8_t* data, size_t length, uint32_t host, uint16_t port);

private:
    struct Connection;
    void Pump();
    void QueuePacket(const uint8_t* data, size_t length, const Address& sender, const PeerGuid& guid,
                     int reliability = kReliableOrdered);
    void QueueMessage(uint8_t id, const Address& sender, const PeerGuid& guid);
    _ENetPeer* FindPeer(const Address& address, bool established) const;
    Connection* FindConnection(const Address& address);
    const Connection* FindConnection(const Address& address) const;
    bool SendControl(_ENetPeer* peer, const BitStream& stream);
    void HandleControl(_ENetPeer* peer, Connection& connection, const uint8_t* data, size_t length);
    bool SendRaw(const uint8_t* data, size_t length, int reliability, const Address& target, bool broadcast);

    _ENetHost* m_Host = nullptr;
    bool m_EnetAcquired = false;
    unsigned m_MaxConnections = 0;
    unsigned m_MaxIncoming = 0;
    std::string m_IncomingPassword;
    bool m_OccasionalPing = false;
    bool m_AcceptNatProbes = false;
    PeerGuid m_Guid;
    Address m_BoundAddress;
    std::map<_ENetPeer*, std::unique_ptr<Connection>> m_Connections;
    std::deque<Packet*> m_Queue;
    std::map<std::string, RPCHandler> m_Rpcs;
    std::vector<Plugin*> m_Plugins;
    std::string m_RpcError;
};

// The factory the engine creates and destroys its peers through.
struct PeerFactory
{
    static Peer* GetPeerInterface();
    static void DestroyPeerInterface(Peer* peer);
};
} // namespace netkit
