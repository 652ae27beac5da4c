#include "Runtime/Core/Math/ParseHtmlColor.h"

#include <gtest/gtest.h>

TEST(ParseHtmlColor, Table)
{
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 color;
    };
    const ColorRGBA32 white(255, 255, 255, 255);
    const Case cases[] = {
        {"#f00", true, ColorRGBA32(255, 0, 0, 255)},
        {"#F008", true, ColorRGBA32(255, 0, 0, 136)},
        {"#12ab9C", true, ColorRGBA32(0x12, 0xAB, 0x9C, 255)},
        {"#12ab9C80", true, ColorRGBA32(0x12, 0xAB, 0x9C, 0x80)},
        {"#000", true, ColorRGBA32(0, 0, 0, 255)},
        {"#12345", false, white},
        {"#1", false, white},
        {"#12", false, white},
        {"#1234567", false, white},
        {"#123456789", false, white}, // too long
        {"#", false, white},
        {"#zzz", false, white},
        {"#12g", false, white},
        {"Teal", true, ColorRGBA32(0, 128, 128, 255)},
        {"RED", true, ColorRGBA32(255, 0, 0, 255)},
        {"lightblue", true, ColorRGBA32(173, 216, 230, 255)},
        {"darkBlue", true, ColorRGBA32(0, 0, 160, 255)},
        {"grey", true, ColorRGBA32(128, 128, 128, 255)},
        {"magenta", true, ColorRGBA32(255, 0, 255, 255)},
        {"aqua", true, ColorRGBA32(0, 255, 255, 255)},
        {"orange", true, ColorRGBA32(255, 165, 0, 255)},
        {"gray", false, white},
        {"re", false, white},
        {"redd", false, white},
        {"", false, white},
        {"f00", false, white},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(c.ok, ParseHtmlColor(c.text, out)) << c.text;
        EXPECT_EQ(c.color, out) << c.text;
    }
    ColorRGBA32 out(1, 2, 3, 4);
    EXPECT_FALSE(ParseHtmlColor(nullptr, out));
    EXPECT_EQ(white, out);
}
