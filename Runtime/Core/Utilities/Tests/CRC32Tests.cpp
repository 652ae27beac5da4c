#include "Runtime/Core/Utilities/CRC32.h"

#include <cstring>

#include <gtest/gtest.h>

namespace
{
TEST(CRC32, MatchesTheStandardCheckValues)
{
    struct Row
    {
        const char* text;
        uint32_t crc;
    } rows[] = {
        {"", 0x00000000u}, {"123456789", 0xCBF43926u}, {"GravityWeight", 0x7D7FBE84u}, {"Hips/Spine", 0x8C21C2CEu}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CRC32(row.text), row.crc);
        EXPECT_EQ(CRC32(row.text, std::strlen(row.text)), row.crc);
    }
    EXPECT_EQ(CRC32(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(CRC32Table()[1], 0x77073096u);
    EXPECT_EQ(CRC32Table()[255], 0x2D02EF8Du);
}

TEST(CRC32, PiecesGiveTheCrcOfTheWhole)
{
    uint32_t crc = CRC32Begin();
    crc = CRC32Update(crc, "1234", 4);
    crc = CRC32Update(crc, "", 0);
    crc = CRC32Update(crc, "56789", 5);
    EXPECT_EQ(CRC32End(crc), 0xCBF43926u);
    // A path extended name by name hashes like the joined text.
    uint32_t path = CRC32("Hips");
    path = CRC32Append(path, "/", 1);
    path = CRC32Append(path, "Spine", 5);
    EXPECT_EQ(path, 0x8C21C2CEu);
    EXPECT_EQ(CRC32Append(0, "123456789", 9), 0xCBF43926u);
}
} // namespace
