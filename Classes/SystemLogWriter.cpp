#include "Classes/SystemLogWriter.h"

#include <cstring>
#include <string>
#include <syslog.h>

namespace
{
std::function<void(int, const std::string&)> s_Sink;
std::string s_Identity; // openlog keeps the pointer

int PriorityForLogType(int32_t logType)
{
    switch (logType)
    {
        case 0:
        case 1:
        case 4: return LOG_ERR;
        case 2: return LOG_WARNING;
        default: return LOG_INFO;
    }
}
} // namespace

bool ShellShouldInstallSystemLogWriter(FILE* stream)
{
    return stream == nullptr || std::ftell(stream) < 0;
}

void ShellOpenSystemLog(const char* programPath)
{
    const char* name = programPath != nullptr ? programPath : "";
    if (const char* slash = std::strrchr(name, '/'))
        name = slash + 1;
    s_Identity = name;
    openlog(s_Identity.c_str(), LOG_PID, LOG_USER);
}

bool ShellSystemLogWriter(int32_t logType, const char* format, va_list args)
{
    if (format == nullptr)
        return true;
    va_list copy;
    va_copy(copy, args);
    char buffer[1024];
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    std::string text;
    if (length >= int(sizeof(buffer)))
    {
        text.resize(size_t(length) + 1);
        va_copy(copy, args);
        std::vsnprintf(text.data(), text.size(), format, copy);
        va_end(copy);
        text.resize(size_t(length));
    }
    else if (length > 0)
        text.assign(buffer, size_t(length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
    {
        const int priority = PriorityForLogType(logType);
        if (s_Sink)
            s_Sink(priority, text);
        else
            syslog(priority, "%s", text.c_str());
    }
    return true;
}

void SetSystemLogSinkForTests(std::function<void(int, const std::string&)> sink)
{
    s_Sink = std::move(sink);
}
