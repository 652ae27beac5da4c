#include "Runtime/Core/Logging/Tests/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
bool g_ProviderCalled = false;
void Provider(const std::string&, std::string&, std::string&, int32_t, std::string&, int32_t&, uint32_t, int32_t)
{
    g_ProviderCalled = true;
}
}

// Entries the scripting bridge dispatches itself, with or without a console stack trace.
TEST(LogEntry, DispatchOfPreparedEntries)
{
    const struct
    {
        StackTraceLogType exceptionSetting;
        bool hasConsoleStackTrace;
        const char* consoleStackTrace;
        const char* message;
        int32_t errorNumber;
        const char* console;
    } cases[] = {
        {kStackTraceLogScriptOnly, false, "", "NullReferenceException", 0,
         "NullReferenceException (Filename: Game.cs Line: 9)\n"},
        {kStackTraceLogScriptOnly, false, "", "Exception\nsecond line", 0,
         "Exception\nsecond line \n(Filename: Game.cs Line: 9)\n\n"},
        {kStackTraceLogScriptOnly, false, "", "NullReferenceException", 2,
         "NullReferenceException (Error: 2 Filename: Game.cs Line: 9)\n"},
        {kStackTraceLogScriptOnly, true, "", "NullReferenceException", 0,
         "NullReferenceException\n \n(Filename: Game.cs Line: 9)\n\n"},
        {kStackTraceLogFull, true, "at Game.Update ()\n", "NullReferenceException", 0,
         "NullReferenceException\nat Game.Update ()\n \n(Filename: Game.cs Line: 9)\n\n"},
        {kStackTraceLogNone, true, "at Game.Update ()\n", "NullReferenceException", 4, "NullReferenceException\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "setting " << c.exceptionSetting << ", message \"" << c.message << "\", "
                                        << (c.hasConsoleStackTrace ? "with" : "without") << " console stack trace");
        LogCapture capture;
        SetStackTraceProvider(&Provider);
        ASSERT_TRUE(SetStackTraceLogType(kLogTypeException, c.exceptionSetting));
        g_ProviderCalled = false;

        LogEntry entry;
        entry.message = c.message;
        entry.listenerStackTrace = "managed trace";
        entry.consoleStackTrace = c.consoleStackTrace;
        entry.hasConsoleStackTrace = c.hasConsoleStackTrace;
        entry.errorNumber = c.errorNumber;
        entry.file = "Game.cs";
        entry.line = 9;
        entry.mode = 0x20000;
        LogEntry::Dispatch(entry);

        EXPECT_FALSE(g_ProviderCalled); // the entry's traces are used as given
        EXPECT_EQ(capture.Console(), c.console);
        ASSERT_EQ(capture.callbacks.size(), 1u);
        EXPECT_EQ(capture.callbacks[0].message, c.message);
        EXPECT_EQ(capture.callbacks[0].stackTrace, "managed trace");
        EXPECT_EQ(capture.callbacks[0].type, kLogTypeException);
        EXPECT_FALSE(LogEntry::IsDispatching());
    }
}

namespace
{
void DispatchesAgain(const char*, const char*, LogType, bool)
{
    EXPECT_TRUE(LogEntry::IsDispatching());
    LogEntry inner;
    inner.message = "inner";
    LogEntry::Dispatch(inner);
}
}

TEST(LogEntry, NestedDispatchOnTheSameThreadIsDropped)
{
    LogCapture capture;
    ASSERT_TRUE(LogCallbacks::Register(&DispatchesAgain));
    LogEntry outer;
    outer.message = "outer";
    LogEntry::Dispatch(outer);
    LogCallbacks::Unregister(&DispatchesAgain);

    ASSERT_EQ(capture.callbacks.size(), 1u);
    EXPECT_EQ(capture.callbacks[0].message, "outer");
    EXPECT_EQ(capture.Console(), "outer\n");
}
