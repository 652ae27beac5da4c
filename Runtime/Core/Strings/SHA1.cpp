#include "Runtime/Core/Strings/SHA1.h"

#include <nettle/sha1.h>

#include "Runtime/Core/Strings/StringUtilities.h"

std::string ComputeSHA1Hex(const void* data, size_t length)
{
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, length, static_cast<const uint8_t*>(data));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
    return HexStringOfBytes(digest, SHA1_DIGEST_SIZE);
}
