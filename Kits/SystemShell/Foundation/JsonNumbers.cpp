#include "Kits/SystemShell/Foundation/JsonNumbers.h"

namespace plat
{
namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

std::string GuardFullPrecisionNumbers(std::string_view text)
{
    std::string out(text);
    const size_t size = out.size();
    bool inString = false;
    for (size_t i = 0; i < size;)
    {
        const char c = out[i];
        if (inString)
        {
            if (c == '\\')
                i += 2;
            else
            {
                inString = c != '"';
                ++i;
            }
            continue;
        }
        if (c == '"')
        {
            inString = true;
            ++i;
            continue;
        }
        if (c != '-' && !IsDigit(c))
        {
            ++i;
            continue;
        }
        // A number outside strings: sign, integer and fraction digits, then perhaps an exponent.
        if (c == '-')
            ++i;
        bool digits = false;
        bool allZero = true;
        while (i < size && (IsDigit(out[i]) || out[i] == '.'))
        {
            if (out[i] != '.')
            {
                digits = true;
                allZero = allZero && out[i] == '0';
            }
            ++i;
        }
        if (i < size && (out[i] == 'e' || out[i] == 'E'))
        {
            ++i;
            if (i < size && (out[i] == '+' || out[i] == '-'))
                ++i;
            for (; i < size && IsDigit(out[i]); ++i)
                if (digits && allZero)
                    out[i] = '0';
        }
    }
    return out;
}
} // namespace plat
