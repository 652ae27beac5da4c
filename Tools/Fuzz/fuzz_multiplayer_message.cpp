// Fuzzes the room protocol's reader: the bytes after the seed's lead byte as one message from a
// peer. A message that reads must write back to the very same bytes (every field is kept, and the
// writer refuses nothing the reader took); nothing may crash, read out of bounds or allocate
// beyond the message's own size.
#include "Kits/Multiplayer/Protocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string error;
    const std::optional<mp::Protocol::Message> message = mp::Protocol::Decode(data + 1, size - 1, &error);
    if (!message)
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> again = mp::Protocol::Encode(*message, &error);
    if (again.size() != size - 1 || !std::equal(again.begin(), again.end(), data + 1))
        std::abort();
    return 0;
}
