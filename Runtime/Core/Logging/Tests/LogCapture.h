#pragma once
// Test helper: captures console output (through the printf redirect) and log callbacks for
// the duration of a test, and restores the logging settings and the command line afterwards.

#include "Runtime/Core/Callbacks/LogCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogEntry.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <cstdio>
#include <string>
#include <vector>

class LogCapture
{
public:
    struct Print
    {
        LogType type;
        std::string format;
        std::string text;
    };
    struct Callback
    {
        std::string message;
        std::string stackTrace;
        LogType type;
        bool isMainThread;
    };

    std::vector<Print> prints;
    std::vector<Callback> callbacks;
    bool passToConsole = false;  // what the redirect answers
    void (*onPrint)() = nullptr; // runs inside the redirect

    LogCapture()
    {
        for (int type = 0; type < kLogTypeCount; ++type)
            m_Saved[type] = GetStackTraceLogType(static_cast<LogType>(type));
        Thread::SetMainThreadID();
        s_Current = this;
        SetPrintfRedirect(&Redirect);
        LogCallbacks::Register(&OnLog);
    }

    ~LogCapture()
    {
        LogCallbacks::Unregister(&OnLog);
        SetPrintfRedirect(nullptr);
        SetStackTraceProvider(nullptr);
        s_Current = nullptr;
        for (int type = 0; type < kLogTypeCount; ++type)
            SetStackTraceLogType(static_cast<LogType>(type), m_Saved[type]);
        const char* argv[] = {"quellin-tests"};
        SetupCommandLine(1, argv);
    }

    // Everything printed, in order.
    std::string Console() const
    {
        std::string all;
        for (const Print& print : prints)
            all += print.text;
        return all;
    }

    void Clear()
    {
        prints.clear();
        callbacks.clear();
    }

private:
    static bool Redirect(LogType type, const char* format, va_list args)
    {
        va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, args);
        s_Current->prints.push_back({type, format, text});
        if (s_Current->onPrint)
            s_Current->onPrint();
        return s_Current->passToConsole;
    }

    static void OnLog(const char* message, const char* stackTrace, LogType type, bool isMainThread)
    {
        s_Current->callbacks.push_back({message, stackTrace, type, isMainThread});
    }

    static inline LogCapture* s_Current = nullptr;
    StackTraceLogType m_Saved[kLogTypeCount];
};
