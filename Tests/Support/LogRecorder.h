#pragma once
// LogRecorder: records every log line (message, stack trace, type) while it lives, for checks of
// "exactly this error, once" and "nothing logged".
//
//     LogRecorder log;
//     EXPECT_FALSE(reader.Read(corrupt));
//     EXPECT_EQ(log.Count(kLogTypeError, "is corrupted!"), 1u);   // one error line naming it
//     EXPECT_EQ(log.lines.size(), 1u);                              // and nothing else
//
// Lines logged on any thread are recorded, in the order they were logged.

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogType.h"
#include "Runtime/Core/Threads/Mutex.h"

class LogRecorder
{
public:
    struct Line
    {
        std::string message;
        std::string stackTrace;
        LogType type;
    };

    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<Line> lines;

    // Lines whose message contains `text` (any type; "" counts every line).
    size_t Count(const std::string& text) const;
    // Lines of the type whose message contains `text`.
    size_t Count(LogType type, const std::string& text) const;
    // The messages alone, in order.
    std::vector<std::string> Messages() const;
    void Clear() { lines.clear(); }

private:
    static void Record(void* recorder, const char* message, const char* stackTrace, LogType type, bool isMainThread);
    Mutex m_Lock;
};
