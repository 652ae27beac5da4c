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
} // namespace detail
} // namespace mp
