#include "Runtime/Core/Utilities/Version.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
const char kEngineVersionText[] = "5.5.0p2";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

class VersionParser
{
public:
    explicit VersionParser(const char* text) : m_Cursor(text ? text : "") {}

    bool AtEnd() const { return *m_Cursor == '\0'; }
    char Peek() const { return *m_Cursor; }
    void Skip() { ++m_Cursor; }

    // A run of digits; the end of the text leaves 0. Wraps rather than overflows on
    // absurdly long runs.
    bool Number(int32_t& value)
    {
        if (AtEnd())
            return true;
        if (!IsDigit(*m_Cursor))
            return Fail("number digit(0 - 9)");
        uint32_t result = 0;
        while (IsDigit(*m_Cursor))
            result = result * 10 + static_cast<uint32_t>(*m_Cursor++ - '0');
        value = static_cast<int32_t>(result);
        return true;
    }

    bool Fail(const char* expected)
    {
        LogMessage(FormatString("Invalid version provided - %s or end of string expected, got %c", expected, *m_Cursor)
                       .c_str(),
                   0, "", __LINE__, kLogModeError, 0);
        return false;
    }

private:
    const char* m_Cursor;
};

bool ParseFields(VersionParser& parser, Version& v)
{
    if (!parser.Number(v.major))
        return false;
    for (int32_t* field : {&v.minor, &v.patch})
    {
        if (parser.AtEnd())
            continue;
        if (parser.Peek() != '.')
            return parser.Fail("separator (.)");
        parser.Skip();
        if (!parser.Number(*field))
            return false;
    }

    if (parser.AtEnd())
    {
        v.releaseType = Version::kFinal;
        return true;
    }
    switch (parser.Peek() | 0x20) // lower case for letters
    {
        case 'a': v.releaseType = Version::kAlpha; break;
        case 'b': v.releaseType = Version::kBeta; break;
        case 'f': v.releaseType = Version::kFinal; break;
        case 'p': v.releaseType = Version::kPatch; break;
        case 'x': v.releaseType = Version::kExperimental; return true;
        default: return parser.Fail("release type(a|b|f|p|x)");
    }
    parser.Skip();
    return parser.Number(v.releaseNumber);
}
}

Version Version::Parse(const char* text, bool* succeeded)
{
    Version v;
    VersionParser parser(text);
    const bool ok = ParseFields(parser, v);
    if (succeeded)
        *succeeded = ok;
    return v;
}

bool Version::Compare(const Version& a, const Version& b)
{
    const int32_t left[] = {a.major, a.minor, a.patch, a.releaseType, a.releaseNumber};
    const int32_t right[] = {b.major, b.minor, b.patch, b.releaseType, b.releaseNumber};
    for (int i = 0; i < 5; ++i)
        if (left[i] != right[i])
            return left[i] < right[i];
    return false;
}

const Version& GetEngineVersion()
{
    static const Version s_Version = Version::Parse(kEngineVersionText);
    return s_Version;
}
