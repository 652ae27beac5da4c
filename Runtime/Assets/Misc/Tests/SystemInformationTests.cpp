// The player's constant system facts and the language-code table.
#include "Runtime/Assets/Misc/SystemInformation.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SystemInformation, LanguageValuesToCodes)
{
    struct Case
    {
        int32_t value;
        const char* code;
    };
    const Case cases[] = {
        {0, "af"},  {6, "zh"},  {10, "en"}, {17, "he"}, {20, "id"}, {26, "no"}, {31, "hr"},
        {38, "uk"}, {39, "vi"}, {40, ""},   {41, ""},   {42, ""},   {-1, ""},   {-2147483647 - 1, ""},
        {1000, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SystemLanguageToCode(c.value).c_str(), c.code) << "value " << c.value;
    // Every known value has exactly two lower-case letters.
    for (int32_t value = 0; value < 40; ++value)
    {
        const EngineString code = SystemLanguageToCode(value);
        ASSERT_EQ(code.size(), 2u) << value;
        EXPECT_TRUE(code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z') << value;
    }
}

TEST(SystemInformation, PlatformFacts)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    const EngineString name = GetPlatformName();
    EXPECT_EQ(name.size(), 12u);
    EXPECT_EQ(std::strcmp(name.c_str(), "iPhonePlayer"), 0);
    EXPECT_EQ(SystemInfo::GetOperatingSystemFamily(), 0);
    EXPECT_TRUE(SupportsAccelerometer());
    EXPECT_TRUE(SupportsLocationService());
}
