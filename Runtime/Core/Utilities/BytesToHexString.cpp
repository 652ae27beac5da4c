#include "Runtime/Core/Utilities/BytesToHexString.h"

EngineString BytesToHexString(const uint8_t (&bytes)[16])
{
    static const char kDigits[] = "0123456789abcdef";
    char text[32];
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    return EngineString(text, 32);
}
