#include "Runtime/Core/Math/ParseHtmlColor.h"

#include <cstring>

#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// In the order they are tried.
const NamedColor kNamedColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},           {"cyan", ColorRGBA32(0, 255, 255, 255)},
    {"blue", ColorRGBA32(0, 0, 255, 255)},          {"darkblue", ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", ColorRGBA32(173, 216, 230, 255)}, {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},      {"lime", ColorRGBA32(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA32(255, 0, 255, 255)},     {"white", ColorRGBA32(255, 255, 255, 255)},
    {"silver", ColorRGBA32(192, 192, 192, 255)},    {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},           {"orange", ColorRGBA32(255, 165, 0, 255)},
    {"brown", ColorRGBA32(165, 42, 42, 255)},       {"maroon", ColorRGBA32(128, 0, 0, 255)},
    {"green", ColorRGBA32(0, 128, 0, 255)},         {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},          {"teal", ColorRGBA32(0, 128, 128, 255)},
    {"aqua", ColorRGBA32(0, 255, 255, 255)},        {"magenta", ColorRGBA32(255, 0, 255, 255)},
};
}

bool ParseHtmlColor(const char* text, ColorRGBA32& outColor)
{
    outColor = ColorRGBA32(255, 255, 255, 255);
    if (text == nullptr)
        return false;

    if (text[0] != '#')
    {
        for (const NamedColor& named : kNamedColors)
            if (StringCompareNoCase(text, named.name) == 0)
            {
                outColor = named.color;
                return true;
            }
        return false;
    }

    const size_t length = std::strlen(text);
    if (length < 2 || length > 9)
        return false;
    int digits[8];
    const int digitCount = static_cast<int>(length - 1);
    for (int i = 0; i < digitCount; ++i)
    {
        digits[i] = HexDigitToInt(text[i + 1]);
        if (digits[i] < 0)
            return false;
    }

    ColorRGBA32 color(255, 255, 255, 255);
    if (digitCount == 3 || digitCount == 4)
    {
        // One digit per component, doubled: "f" reads as "ff".
        for (int c = 0; c < digitCount; ++c)
            color[c] = static_cast<uint8_t>(digits[c] * 16 + digits[c]);
    }
    else if (digitCount == 6 || digitCount == 8)
    {
        for (int c = 0; c < digitCount / 2; ++c)
            color[c] = static_cast<uint8_t>(digits[2 * c] * 16 + digits[2 * c + 1]);
    }
    else
        return false;

    outColor = color;
    return true;
}
