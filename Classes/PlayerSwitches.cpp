#include "Classes/PlayerSwitches.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Classes/MainDisplaySurface.h"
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
        if (name == "-gles2-context")
            out.gles2Context = true;
        const bool takesValue = name == "-frames" || name == "-clock" || name == "-device" || name == "-bundle" ||
                                name == "-container" || name == "-screen" || name == "-screenshot" ||
                                name == "-screenshot-frames" || name == "-screenshot-every";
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
        else if (name == "-screen")
        {
            int32_t width = 0, height = 0;
            if (!MainDisplayPixelSize(nullptr, value, width, height))
            {
                error = "bad -screen value " + QuoteForMessage(value, kMessageQuoteLimit, '\'');
                return false;
            }
            out.screen = value;
        }
        else if (name == "-screenshot")
        {
            if (*value == '\0')
            {
                error = "-screenshot needs a directory";
                return false;
            }
            out.screenshotDirectory = value;
        }
        else if (name == "-screenshot-frames")
        {
            out.screenshotFrames.clear();
            std::string list = value;
            size_t start = 0;
            while (start <= list.size())
            {
                const size_t comma = std::min(list.find(',', start), list.size());
                int64_t frame = 0;
                if (!ParseFrames(list.substr(start, comma - start).c_str(), frame) || frame < 1)
                {
                    error = "bad -screenshot-frames value " + QuoteForMessage(value, kMessageQuoteLimit, '\'');
                    return false;
                }
                out.screenshotFrames.push_back(frame);
                start = comma + 1;
            }
        }
        else if (name == "-screenshot-every")
        {
            if (!ParseFrames(value, out.screenshotEvery) || out.screenshotEvery < 1)
            {
                error = "bad -screenshot-every value " + QuoteForMessage(value, kMessageQuoteLimit, '\'');
                return false;
            }
        }
    }
    return true;
}

std::string PlayerUsageLine(const std::string& error)
{
    return "usage: quellin-player [-bundle DIR] [-container DIR] [-headless] [-gfx-none] [-clock virtual|real] "
           "[-frames N] [-device iphone|ipad|small] [-screen WxH@S] [-gles2-context] [-screenshot DIR "
           "[-screenshot-frames LIST | -screenshot-every K]] [engine switches...]: " +
           error;
}

bool IsScreenshotFrame(const PlayerSwitches& switches, int64_t frame)
{
    if (switches.screenshotDirectory.empty() || frame < 1)
        return false;
    if (switches.screenshotEvery > 0)
        return frame % switches.screenshotEvery == 0;
    if (switches.screenshotFrames.empty())
        return true;
    return std::find(switches.screenshotFrames.begin(), switches.screenshotFrames.end(), frame) !=
           switches.screenshotFrames.end();
}

void ApplyPlayerSwitches(const PlayerSwitches& switches)
{
    s_Switches = switches;
}

const PlayerSwitches& GetPlayerSwitches()
{
    return s_Switches;
}
