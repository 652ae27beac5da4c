// Fuzzes the room server's reading and handling of its peers' messages: the input is a script of
// eight peers connecting, sending bytes and leaving, run on the server's message handling without
// its thread or socket (RoomServerHarness). Nothing may crash, read out of bounds or allocate
// beyond a message's own size; after every step the rooms and their members must agree (no empty
// room, no member in two rooms or twice in one, the master client a member, the kept calls within
// their bound), and once every peer has left the server must hold no room and no peer.
//
// A step is one lead byte: its low two bits the action (0 connect, 1 and 2 send, 3 leave), the
// next three the peer; a send is followed by its length (two bytes, little-endian, cut to what
// remains) and its bytes. (The seeds' lead byte, 0, connects peer 0.)
#include "Kits/Multiplayer/RoomServer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
constexpr size_t kPeers = 8;

void Check(const mp::RoomServerHarness& server)
{
    if (!server.CheckConsistency().empty())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mp::RoomServerSettings settings;
    settings.maxClients = kPeers - 2; // the last peers to connect meet a full server
    mp::RoomServerHarness server(settings);
    size_t at = 0;
    while (at < size)
    {
        const uint8_t lead = data[at++];
        const size_t peer = (lead >> 2) % kPeers;
        switch (lead & 3)
        {
            case 0: server.Connect(peer); break;
            case 3: server.Disconnect(peer); break;
            default:
            {
                size_t length = 0;
                if (at + 2 <= size)
                    length = size_t(data[at]) | size_t(data[at + 1]) << 8;
                at = std::min(at + 2, size);
                length = std::min(length, size - at);
                server.Receive(peer, data + at, length);
                at += length;
                break;
            }
        }
        Check(server);
    }
    for (size_t peer = 0; peer < kPeers; ++peer)
        server.Disconnect(peer);
    Check(server);
    if (server.RoomCount() != 0 || server.PeerCount() != 0)
        std::abort();
    return 0;
}
