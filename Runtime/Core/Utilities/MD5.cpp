#include "Runtime/Core/Utilities/MD5.h"

#include <nettle/md5.h>

bool ComputeMD5(const void* data, size_t length, uint8_t* outDigest)
{
    if (outDigest == nullptr || (data == nullptr && length > 0))
        return false;
    md5_ctx context;
    md5_init(&context);
    if (length > 0)
        md5_update(&context, length, static_cast<const uint8_t*>(data));
    md5_digest(&context, MD5_DIGEST_SIZE, outDigest);
    return true;
}
