// Whole numbers from environment variables, checked against the range their user accepts.
#include <charconv>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "Internal.h"
#include "scriptrt/Log.h"

namespace scriptrt::internal
{

int64_t EnvironmentNumber(const char* name, int64_t min, int64_t max, int64_t fallback)
{
    const char* text = getenv(name);
    if (!text || !*text)
        return fallback;
    const char* end = text + strlen(text);
    int64_t value = 0;
    const std::from_chars_result parsed = std::from_chars(text, end, value, 10);
    if (parsed.ec == std::errc() && parsed.ptr == end && value >= min && value <= max)
        return value;
    // A wrapped or cut value would do something nobody asked for; the default is what the
    // variable being unset would give.
    Log(LogLevel::Warning, "%s=\"%.40s%s\" is not a whole number from %" PRId64 " to %" PRId64 "; using %" PRId64, name,
        text, end - text > 40 ? "..." : "", min, max, fallback);
    return fallback;
}

} // namespace scriptrt::internal
