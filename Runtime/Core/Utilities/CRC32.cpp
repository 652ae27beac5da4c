#include "Runtime/Core/Utilities/CRC32.h"

namespace
{
struct Table
{
    uint32_t entries[256];
    Table()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};
} // namespace

const uint32_t* CRC32Table()
{
    static const Table table;
    return table.entries;
}

uint32_t CRC32Update(uint32_t crc, const void* data, size_t size)
{
    const uint32_t* table = CRC32Table();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

uint32_t CRC32(const char* text)
{
    const uint32_t* table = CRC32Table();
    uint32_t crc = CRC32Begin();
    if (text != nullptr)
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
            crc = table[(crc ^ *p) & 0xFFu] ^ (crc >> 8);
    return CRC32End(crc);
}
