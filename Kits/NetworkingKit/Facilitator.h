#pragma once
// The NAT facilitator: a peer that game servers (and the clients that look for them) stay
// connected to, so that a client can ask to reach a server by its GUID. The facilitator tells
// both the other's address as it sees it; their punch-through plug-ins (Plugins.h) then ping
// each other until a pong comes back and the client connects to the server directly.
//
//     netkit::NatFacilitator facilitator;
//     facilitator.Start("127.0.0.1", 50005);
//     for (;;) { facilitator.Update(); netkit::Sleep(1); }
//
// A request for a GUID that is not connected is answered with 69 and the GUID. Main thread only.

#include "Kits/NetworkingKit/Peer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
class NatFacilitator
{
public:
    static constexpr uint16_t kDefaultPort = 50005;

    ~NatFacilitator() { Stop(); }
    // `bindAddress` dotted IPv4, empty for every interface; port 0 lets the system pick.
    bool Start(const std::string& bindAddress, uint16_t port, unsigned maxConnections = 256);
    void Stop();
    bool IsRunning() const { return m_Peer.IsActive(); }
    uint16_t Port() const { return m_Peer.LocalPort(); }
    void Update();

    struct Member
    {
        PeerGuid guid;
        Address address;
    };
    const std::vector<Member>& Members() const { return m_Members; }

private:
    void HandleRequest(const Packet& packet);

    Peer m_Peer;
    std::vector<Member> m_Members;
};
} // namespace netkit
