#include "Kits/SystemShell/Foundation/Utf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8, WellFormedTextOnly)
{
    const struct
    {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ASCII", "Profile.Slot1.Setting", true},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", true},
        {"largest code point", "\xF4\x8F\xBF\xBF", true},
        {"stray continuation", "a\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"encoded surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false},
        {"cut off at the end", "abc\xE2\x82", false},
        {"bad lead byte", "\xFF", false},
    };
    for (const auto& c : cases)
    {
        // The same text after runs of ASCII of every length around the eight-byte steps.
        for (size_t prefix = 0; prefix <= 17; ++prefix)
        {
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(prefix) + " ASCII bytes");
            const std::string text = std::string(prefix, 'k') + c.text + (c.valid ? std::string(prefix, 'v') : "");
            EXPECT_EQ(plat::IsValidUtf8(text), c.valid);
            EXPECT_EQ(plat::PlatformString(text), c.valid ? text : "");
        }
    }
}
