#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/BytesToHexString.h"
#include "Runtime/Core/Utilities/GUID.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(GUID, TextPutsTheLeastSignificantNibbleFirst)
{
    GUID guid;
    guid.data[0] = 0x12345678;
    EXPECT_EQ(std::string(GUIDToString(guid).c_str()), "87654321000000000000000000000000");

    guid.data[0] = 0;
    guid.data[3] = 0xABCDEF01;
    EXPECT_EQ(std::string(GUIDToString(guid).c_str()), "00000000000000000000000010fedcba");
}

TEST(GUID, TextRoundTrips)
{
    for (int i = 0; i < 20; ++i)
    {
        GUID guid;
        ASSERT_TRUE(GenerateGUID(guid));
        const EngineString text = GUIDToString(guid);
        ASSERT_EQ(text.size(), 32u);
        GUID back;
        ASSERT_TRUE(StringToGUID(text.c_str(), back));
        EXPECT_EQ(back, guid);
    }

    GUID upper;
    ASSERT_TRUE(StringToGUID("87654321000000000000000000000ABC", upper));
    EXPECT_EQ(upper.data[0], 0x12345678u);
    EXPECT_EQ(upper.data[3], 0xCBA00000u);
}

TEST(GUID, InvalidTextGivesFalseAndZero)
{
    const char* const invalid[] = {
        nullptr,
        "",
        "8765432100000000000000000000000",   // 31 digits
        "876543210000000000000000000000000", // 33 digits
        "8765432100000000000000000000000g",
        "87654321-0000-0000-0000-000000000000",
        " 8765432100000000000000000000000",
    };
    for (const char* text : invalid)
    {
        GUID guid;
        guid.data[1] = 7;
        EXPECT_FALSE(StringToGUID(text, guid)) << (text ? text : "null");
        EXPECT_FALSE(guid.IsValid());
    }
}

TEST(GUID, GeneratedGuidsAreVersion4AndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i)
    {
        GUID guid;
        ASSERT_TRUE(GenerateGUID(guid));
        EXPECT_TRUE(guid.IsValid());
        uint8_t bytes[16];
        memcpy(bytes, guid.data, 16);
        EXPECT_EQ(bytes[6] >> 4, 4);
        EXPECT_EQ(bytes[8] >> 6, 2);
        seen.insert(GUIDToString(guid).c_str());
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(BytesToHexString, TwoLowerCaseDigitsPerByteInOrder)
{
    const uint8_t bytes[16] = {0x00, 0x01, 0x7f, 0x80, 0xab, 0xcd, 0xef, 0xff,
                               0x10, 0x20, 0x30, 0x40, 0x05, 0x06, 0x07, 0x09};
    EXPECT_EQ(std::string(BytesToHexString(bytes).c_str()), "00017f80abcdefff1020304005060709");
}
