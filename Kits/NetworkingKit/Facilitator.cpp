#include "Kits/NetworkingKit/Facilitator.h"

#include <algorithm>

namespace netkit
{
bool NatFacilitator::Start(const std::string& bindAddress, uint16_t port, unsigned maxConnections)
{
    Stop();
    SocketDescriptor socket;
    socket.port = port;
    socket.hostAddress = bindAddress;
    if (!m_Peer.Startup(maxConnections, 1, socket))
        return false;
    m_Peer.SetMaximumIncomingConnections(maxConnections);
    return true;
}

void NatFacilitator::Stop()
{
    if (m_Peer.IsActive())
        m_Peer.Shutdown(100);
    m_Members.clear();
}

void NatFacilitator::Update()
{
    while (Packet* packet = m_Peer.ReceiveIgnoreRPC())
    {
        const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
        const Address from = packet->systemAddress;
        switch (id)
        {
            case kMsgNewIncomingConnection:
                m_Members.erase(std::remove_if(m_Members.begin(), m_Members.end(),
                                               [&](const Member& m) { return m.address == from; }),
                                m_Members.end());
                m_Members.push_back({packet->guid, from});
                break;
            case kMsgDisconnectionNotification:
            case kMsgConnectionLost:
                m_Members.erase(std::remove_if(m_Members.begin(), m_Members.end(),
                                               [&](const Member& m) { return m.address == from; }),
                                m_Members.end());
                break;
            case kMsgNatOpenRequest: HandleRequest(*packet); break;
            default: break;
        }
        m_Peer.DeallocatePacket(packet);
    }
}

void NatFacilitator::HandleRequest(const Packet& packet)
{
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    PeerGuid target;
    if (!in.Read(target.g))
        return;
    const auto asker = std::find_if(m_Members.begin(), m_Members.end(),
                                    [&](const Member& m) { return m.address == packet.systemAddress; });
    const auto found =
        std::find_if(m_Members.begin(), m_Members.end(), [&](const Member& m) { return m.guid == target; });
    if (asker == m_Members.end())
        return;
    if (found == m_Members.end() || found->address == packet.systemAddress)
    {
        BitStream answer;
        answer.Write(static_cast<uint8_t>(kMsgNatTargetNotConnected));
        answer.Write(target.g);
        m_Peer.Send(&answer, kPriorityHigh, kReliableOrdered, 0, packet.systemAddress, false);
        return;
    }
    auto tell = [&](const Member& to, const Member& other, bool asked) {
        BitStream out;
        out.Write(static_cast<uint8_t>(kMsgNatConnectAt));
        out.Write(other.guid.g);
        out.Write(other.address.binaryAddress);
        out.Write(other.address.port);
        out.Write(static_cast<uint8_t>(asked ? 1 : 0));
        m_Peer.Send(&out, kPriorityHigh, kReliableOrdered, 0, to.address, false);
    };
    tell(*found, *asker, false);
    tell(*asker, *found, true);
}
} // namespace netkit
