#include "Runtime/Core/Utilities/GUID.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/random.h>

namespace
{
const char kHexDigits[] = "0123456789abcdef";

bool ReadRandom(uint8_t* bytes, size_t count)
{
    size_t filled = 0;
    while (filled < count)
    {
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got > 0)
            filled += static_cast<size_t>(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    if (filled == count)
        return true;

    // Kernels without getrandom.
    FILE* source = std::fopen("/dev/urandom", "rb");
    if (!source)
        return false;
    const bool ok = std::fread(bytes, 1, count, source) == count;
    std::fclose(source);
    return ok;
}
}

bool GenerateGUID(GUID& out)
{
    uint8_t bytes[16];
    if (!ReadRandom(bytes, sizeof(bytes)))
    {
        out = GUID();
        LogMessage("GenerateGUID: no random source available", 0, "", __LINE__, kLogModeError, 0);
        return false;
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::memcpy(out.data, bytes, sizeof(bytes));
    return true;
}

void GUIDToString(const GUID& guid, char (&out)[33])
{
    for (int word = 0; word < 4; ++word)
        for (int nibble = 0; nibble < 8; ++nibble)
            out[word * 8 + nibble] = kHexDigits[(guid.data[word] >> (4 * nibble)) & 0xF];
    out[32] = '\0';
}

EngineString GUIDToString(const GUID& guid)
{
    char text[33];
    GUIDToString(guid, text);
    return EngineString(text, 32);
}

bool StringToGUID(const char* text, GUID& out)
{
    out = GUID();
    if (!text)
        return false;
    GUID parsed;
    for (int i = 0; i < 32; ++i)
    {
        const int value = HexDigitToInt(text[i]); // stops at the terminator: it is not a digit
        if (value < 0)
            return false;
        parsed.data[i / 8] |= static_cast<uint32_t>(value) << (4 * (i % 8));
    }
    if (text[32] != '\0')
        return false;
    out = parsed;
    return true;
}
