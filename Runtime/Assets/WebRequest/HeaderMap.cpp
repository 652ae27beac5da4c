#include "Runtime/Assets/WebRequest/HeaderMap.h"

namespace
{
struct FoldTable
{
    unsigned char folded[256];
    constexpr FoldTable() : folded()
    {
        for (int c = 0; c < 256; ++c)
            folded[c] = static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
    }
};
constexpr FoldTable kFold;

inline unsigned char FoldAscii(unsigned char c)
{
    return kFold.folded[c];
}

inline bool IsHeaderSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
} // namespace

bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const
{
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i)
    {
        unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
        unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void SetHeader(HeaderMap& headers, std::string_view name, std::string_view value, bool replace)
{
    // One search: the insertion point is also where an equal name would be.
    auto found = headers.lower_bound(name);
    if (found == headers.end() || HeaderNameLess()(name, found->first))
    {
        headers.emplace_hint(found, std::string(name), std::string(value));
        return;
    }
    if (replace)
        found->second.assign(value);
    else
    {
        found->second += ',';
        found->second.append(value);
    }
}

void ParseHeaders(HeaderMap& headers, std::string_view text)
{
    const size_t n = text.size();
    size_t position = 0;
    while (position < n)
    {
        // Find the colon of this line; a line break before it drops the line so far.
        size_t lineStart = position;
        size_t colon = std::string_view::npos;
        for (size_t i = position; i < n; ++i)
        {
            char c = text[i];
            if (c == ':')
            {
                colon = i;
                break;
            }
            if (c == '\r' || c == '\n')
                lineStart = i;
        }
        while (lineStart < n && (text[lineStart] == '\r' || text[lineStart] == '\n'))
            ++lineStart;
        if (colon == std::string_view::npos || colon < lineStart)
            return;
        std::string_view name = text.substr(lineStart, colon - lineStart);
        size_t lineEnd = colon + 1;
        while (lineEnd < n && text[lineEnd] != '\r' && text[lineEnd] != '\n')
            ++lineEnd;
        size_t valueStart = colon + 1;
        while (valueStart < n && IsHeaderSpace(text[valueStart]))
            ++valueStart;
        if (valueStart >= lineEnd)
            SetHeader(headers, name, std::string_view(), true);
        else
            SetHeader(headers, name, text.substr(valueStart, lineEnd - valueStart), false);
        position = lineEnd;
        while (position < n && (text[position] == '\r' || text[position] == '\n'))
            ++position;
    }
}

std::string FormatHeaders(const HeaderMap& headers)
{
    size_t size = 0;
    for (const auto& [name, value] : headers)
        size += name.size() + value.size() + 4;
    std::string text;
    text.reserve(size);
    for (const auto& [name, value] : headers)
    {
        text += name;
        text += ": ";
        text += value;
        text += "\r\n";
    }
    return text;
}
