#include "Runtime/Text/TextFormat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Core/Math/ParseHtmlColor.h"

namespace TextRendering
{
namespace
{
struct TagName
{
    const char* name;
    int32_t length;
    uint32_t flag;
};
// Table order decides which name is tried first.
const TagName kTagNames[] = {{"b", 1, kFormatBold},
                             {"i", 1, kFormatItalic},
                             {"color", 5, kFormatColor},
                             {"size", 4, kFormatSize},
                             {"material", 8, kFormatMaterial},
                             {"quad", 4, kFormatQuad},
                             {"x", 1, 0},
                             {"y", 1, 0},
                             {"width", 5, 0},
                             {"height", 6, 0}};
enum
{
    kTagColor = 2,
    kTagSize = 3,
    kTagMaterial = 4,
    kTagQuad = 5,
    kTagX = 6,
    kTagHeight = 9,
};

char FoldedUnit(char16_t unit)
{
    char c = static_cast<char>(unit & 0xFF);
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 32);
    return c;
}

bool NameAt(const char16_t* text, int32_t length, int32_t position, const TagName& name)
{
    if (position + name.length > length)
        return false;
    for (int32_t i = 0; i < name.length; ++i)
        if (FoldedUnit(text[position + i]) != name.name[i])
            return false;
    return true;
}

// Units from `position` up to (not including) a terminator, as 8-bit characters; quotes of a
// value of three or more characters are dropped. `position` ends on the terminator.
std::string ReadValue(const char16_t* text, int32_t length, int32_t& position, bool stopAtSpace)
{
    std::string value;
    while (position < length && text[position] != u'>' && !(stopAtSpace && text[position] == u' '))
        value.push_back(static_cast<char>(text[position++] & 0xFF));
    if (value.size() >= 3 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

void SetValue(FormatChange& change, int32_t tag, const std::string& value)
{
    if (tag == kTagColor)
    {
        ColorRGBA32 color;
        change.color = ParseHtmlColor(value.c_str(), color) ? color : ColorRGBA32(255, 255, 255, 255);
    }
    else if (tag == kTagSize)
        change.size = std::atoi(value.c_str());
    else if (tag == kTagMaterial)
        change.material = std::atoi(value.c_str());
}

void ReadQuadAttributes(const char16_t* text, int32_t length, int32_t& position, FormatChange& change)
{
    while (position < length && text[position] != u'>')
    {
        int32_t matched = -1;
        for (int32_t t = 0; t < int32_t(sizeof(kTagNames) / sizeof(kTagNames[0])); ++t)
        {
            const TagName& name = kTagNames[t];
            if (NameAt(text, length, position, name) && position + name.length < length &&
                text[position + name.length] == u'=')
            {
                matched = t;
                break;
            }
        }
        if (matched < 0)
        {
            ++position;
            continue;
        }
        position += kTagNames[matched].length + 1;
        if (matched == kTagColor || matched == kTagSize || matched == kTagMaterial)
        {
            change.flags |= kTagNames[matched].flag;
            SetValue(change, matched, ReadValue(text, length, position, true));
        }
        else if (matched >= kTagX && matched <= kTagHeight)
        {
            const std::string value = ReadValue(text, length, position, true);
            float number;
            if (std::sscanf(value.c_str(), "%f", &number) == 1)
            {
                float* targets[] = {&change.x, &change.y, &change.width, &change.height};
                *targets[matched - kTagX] = number;
            }
        }
        // "b", "i" and "quad" with "=" are skipped over.
    }
}

bool IsNested(const std::vector<FormatChange>& changes)
{
    std::vector<uint32_t> open;
    for (const FormatChange& change : changes)
    {
        const uint32_t tagFlags = change.flags & ~uint32_t(kFormatClosing);
        // A tag without a flag of its own (a bare quad attribute name) never balances.
        if (tagFlags == 0)
            return false;
        if ((change.flags & kFormatClosing) == 0)
            open.push_back(change.flags);
        else
        {
            if (open.empty() || open.back() != tagFlags)
                return false;
            open.pop_back();
        }
    }
    return open.empty();
}
} // namespace

void ParseFormatChanges(const char16_t* text, int32_t length, std::vector<FormatChange>& changes)
{
    changes.clear();
    for (int32_t p = 0; p < length; ++p)
    {
        if (text[p] != u'<' || p + 1 >= length)
            continue;
        const bool closing = text[p + 1] == u'/';
        const int32_t namePosition = p + 1 + (closing ? 1 : 0);
        int32_t matched = -1;
        for (int32_t t = 0; t < int32_t(sizeof(kTagNames) / sizeof(kTagNames[0])); ++t)
        {
            const TagName& name = kTagNames[t];
            if (!NameAt(text, length, namePosition, name) || namePosition + name.length >= length)
                continue;
            const char16_t after = text[namePosition + name.length];
            if ((after == u'=' && !closing) || after == u'>' || (t == kTagQuad && after == u' '))
            {
                matched = t;
                break;
            }
        }
        if (matched < 0)
            continue;
        int32_t position = namePosition + kTagNames[matched].length;
        FormatChange change;
        change.start = p;
        change.flags = kTagNames[matched].flag | (closing ? uint32_t(kFormatClosing) : 0u);
        if (!closing && (matched == kTagColor || matched == kTagSize || matched == kTagMaterial))
        {
            std::string value;
            if (text[position] == u'=')
            {
                ++position;
                value = ReadValue(text, length, position, false);
            }
            SetValue(change, matched, value);
        }
        else if (!closing && matched == kTagQuad)
            ReadQuadAttributes(text, length, position, change);
        change.length = position - p + 1;
        changes.push_back(change);
        if (!closing && matched == kTagQuad)
        {
            FormatChange close = change;
            close.length = 0;
            close.flags |= kFormatClosing;
            changes.push_back(close);
        }
        p = position;
    }
    if (!IsNested(changes))
        changes.clear();
}

void ApplyFormatChange(TextFormatStack& stack, const FormatChange& change)
{
    if ((change.flags & kFormatClosing) != 0)
    {
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    TextFormat format = stack.back();
    if (change.flags & kFormatBold)
        format.style |= 1;
    if (change.flags & kFormatItalic)
        format.style |= 2;
    if (change.flags & kFormatColor)
        format.color = change.color;
    if (change.flags & kFormatSize)
        format.size = change.size;
    if (change.flags & kFormatMaterial)
        format.material = change.material;
    stack.push_back(format);
}
} // namespace TextRendering
