#include "Classes/PlayerSwitches.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
PlayerSwitches s_Switches;

bool ParseFrames(const char* text, int64_t& out)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0')
        return false;
    out = value;
    return true;
}
} // namespace

bool ParsePlayerSwitches(int argc, const char* const* argv, PlayerSwitches& out, std::string& error)
{
    out = PlayerSwitches();
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view name = argv[i] != nullptr ? argv[i] : "";
        const bool takesValue =
            name == "-frames" || name == "-clock" || name == "-device" || name == "-bundle" || name == "-container";
        if (!takesValue)
            continue;
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr)
        {
            error = std::string(name) + " needs a value";
            return false;
        }
        ++i;
        if (name == "-frames")
        {
            if (!ParseFrames(value, out.frames))
            {
                error = "bad -frames value " + QuoteForMessage(value, kMessageQuoteLimit, '\'');
                return false;
            }
        }
        else if (name == "-clock")
        {
            if (std::strcmp(value, "virtual") != 0 && std::strcmp(value, "real") != 0)
            {
                error = "bad -clock value " + QuoteForMessage(value, kMessageQuoteLimit, '\'');
                return false;
            }
        }
        else if (name == "-device")
        {
            if (std::strcmp(value, "iphone") != 0 && std::strcmp(value, "ipad") != 0 &&
                std::strcmp(value, "small") != 0)
            {
                error = "bad -device value " + QuoteForMessage(value, kMessageQuoteLimit, '\'');
                return false;
            }
            out.device = value;
        }
    }
    return true;
}

std::string PlayerUsageLine(const std::string& error)
{
    return "usage: quellin-player [-bundle DIR] [-container DIR] [-headless] [-gfx-none] [-clock virtual|real] "
           "[-frames N] [-device iphone|ipad|small] [engine switches...]: " +
           error;
}

void ApplyPlayerSwitches(const PlayerSwitches& switches)
{
    s_Switches = switches;
}

const PlayerSwitches& GetPlayerSwitches()
{
    return s_Switches;
}
