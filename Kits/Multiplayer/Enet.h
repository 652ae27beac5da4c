#pragma once
// ENet's library state is per process: the server and every client share one, counted.

#include <enet/enet.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mp
{
namespace detail
{
bool AcquireEnet();
void ReleaseEnet();

// One message to one peer on the reliable ordered channel.
bool SendBytes(ENetPeer* peer, const std::vector<uint8_t>& bytes);
std::string AddressText(const ENetAddress& address);

// One message to several peers as one packet: ENet counts the peers holding it and frees it after
// the last, so the bytes are copied once however many receive them.
class SharedPacket
{
public:
    explicit SharedPacket(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    ~SharedPacket();
    SharedPacket(const SharedPacket&) = delete;
    SharedPacket& operator=(const SharedPacket&) = delete;

    bool SendTo(ENetPeer* peer);

private:
    const std::vector<uint8_t>& m_Bytes;
    ENetPacket* m_Packet = nullptr;
};
} // namespace detail
} // namespace mp
