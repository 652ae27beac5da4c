#include "Kits/SystemShell/Foundation/Utf8.h"

#include <cstdint>
#include <cstring>

namespace plat
{
bool IsValidUtf8(std::string_view text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end)
    {
        // Keys and most text are ASCII: skip it eight bytes at a time.
        while (end - p >= 8)
        {
            uint64_t word;
            std::memcpy(&word, p, sizeof(word));
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char lead = *p;
        if (lead < 0x80)
        {
            ++p;
            continue;
        }
        int count;
        uint32_t minimum;
        uint32_t value;
        if ((lead & 0xE0) == 0xC0)
        {
            count = 1;
            minimum = 0x80;
            value = lead & 0x1F;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            count = 2;
            minimum = 0x800;
            value = lead & 0x0F;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            count = 3;
            minimum = 0x10000;
            value = lead & 0x07;
        }
        else
            return false;
        if (end - p <= count)
            return false;
        for (int i = 1; i <= count; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i] & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        p += count + 1;
    }
    return true;
}

std::string PlatformString(std::string_view text)
{
    if (!IsValidUtf8(text))
        return std::string();
    return std::string(text);
}
} // namespace plat
