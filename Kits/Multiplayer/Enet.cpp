#include "Kits/Multiplayer/Enet.h"

#include <arpa/inet.h>

#include <mutex>

namespace mp
{
namespace detail
{
namespace
{
std::mutex s_Mutex;
int s_Users = 0;
} // namespace

bool AcquireEnet()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Users == 0 && enet_initialize() != 0)
        return false;
    ++s_Users;
    return true;
}

void ReleaseEnet()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Users > 0 && --s_Users == 0)
        enet_deinitialize();
}

bool SendBytes(ENetPeer* peer, const std::vector<uint8_t>& bytes)
{
    if (peer == nullptr || bytes.empty())
        return false;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr)
        return false;
    if (enet_peer_send(peer, 0, packet) != 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

SharedPacket::~SharedPacket()
{
    // No peer took it: it is still ours.
    if (m_Packet != nullptr && m_Packet->referenceCount == 0)
        enet_packet_destroy(m_Packet);
}

bool SharedPacket::SendTo(ENetPeer* peer)
{
    if (peer == nullptr || m_Bytes.empty())
        return false;
    if (m_Packet == nullptr)
        m_Packet = enet_packet_create(m_Bytes.data(), m_Bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    return m_Packet != nullptr && enet_peer_send(peer, 0, m_Packet) == 0;
}

std::string AddressText(const ENetAddress& address)
{
    char host[64] = {};
    in_addr raw;
    raw.s_addr = address.host;
    inet_ntop(AF_INET, &raw, host, sizeof(host));
    return std::string(host) + ":" + std::to_string(address.port);
}
} // namespace detail
} // namespace mp
