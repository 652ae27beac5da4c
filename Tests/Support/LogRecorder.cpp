#include "Tests/Support/LogRecorder.h"

#include "Runtime/Core/Callbacks/LogCallbacks.h"

LogRecorder::LogRecorder()
{
    LogCallbacks::Register(&Record, this);
}

LogRecorder::~LogRecorder()
{
    LogCallbacks::Unregister(&Record, this);
}

void LogRecorder::Record(void* recorder, const char* message, const char* stackTrace, LogType type, bool)
{
    LogRecorder& self = *static_cast<LogRecorder*>(recorder);
    self.m_Lock.Lock();
    self.lines.push_back({message != nullptr ? message : "", stackTrace != nullptr ? stackTrace : "", type});
    self.m_Lock.Unlock();
}

size_t LogRecorder::Count(const std::string& text) const
{
    size_t n = 0;
    for (const Line& line : lines)
        n += line.message.find(text) != std::string::npos;
    return n;
}

size_t LogRecorder::Count(LogType type, const std::string& text) const
{
    size_t n = 0;
    for (const Line& line : lines)
        n += line.type == type && line.message.find(text) != std::string::npos;
    return n;
}

std::vector<std::string> LogRecorder::Messages() const
{
    std::vector<std::string> messages;
    for (const Line& line : lines)
        messages.push_back(line.message);
    return messages;
}
