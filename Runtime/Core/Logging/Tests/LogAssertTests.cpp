#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Core/Strings/EngineString.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
void FakeScriptStackTrace(const std::string& message, std::string& listenerStackTrace, std::string& consoleStackTrace,
                          int32_t, std::string& file, int32_t& line, uint32_t, int32_t)
{
    listenerStackTrace = "listener trace";
    consoleStackTrace = "console trace";
    file = "Script.cs";
    line = 42;
}

const char kNoTrace[] = "Stacktrace is not supported on this platform.";

struct ConsoleCase
{
    const char* stackTraceLogType; // command-line value, null: the default settings
    bool provider;
    uint32_t mode;
    int32_t errorNumber;
    const char* message;
    LogType type;
    LogType consoleType;
    const char* console;
    const char* listenerStackTrace;
};

const ConsoleCase kConsoleCases[] = {
    // Defaults: plain logs carry no stack trace, everything else is "ScriptOnly".
    {nullptr, false, 0, 0, "plain", kLogTypeLog, kLogTypeError, "plain\n", ""},
    {nullptr, false, 0x4, 0, "plain", kLogTypeLog, kLogTypeLog, "plain\n", ""},
    {nullptr, true, 0, 0, "plain", kLogTypeLog, kLogTypeError, "plain\n", ""},
    {nullptr, false, 0x11, 0, "boom", kLogTypeError, kLogTypeError, "boom\n \n(Filename: Engine.cpp Line: 12)\n\n", ""},
    {nullptr, false, 0x11, 5, "boom", kLogTypeError, kLogTypeError,
     "boom\n \n(Error: 5 Filename: Engine.cpp Line: 12)\n\n", ""},
    {nullptr, false, 0x2, 0, "check", kLogTypeAssert, kLogTypeAssert, "check\n \n(Filename: Engine.cpp Line: 12)\n\n",
     ""},
    {nullptr, true, 0x11, 0, "boom", kLogTypeError, kLogTypeError,
     "boom\nconsole trace \n(Filename: Script.cs Line: 42)\n\n", "listener trace"},
    // None: the message alone unless the mode forces the detailed form.
    {"None", false, 0x11, 0, "boom", kLogTypeError, kLogTypeError, "boom\n", ""},
    {"None", true, 0x20001, 3, "two\nlines", kLogTypeException, kLogTypeError, "two\nlines\n", ""},
    {"None", false, 0x300, 0, "two\nlines", kLogTypeError, kLogTypeWarning,
     "two\nlines\n \n(Filename: Engine.cpp Line: 12)\n\n", ""},
    {"None", true, 0x300, -3, "boom", kLogTypeError, kLogTypeWarning,
     "boom\n \n(Error: -3 Filename: Engine.cpp Line: 12)\n\n", ""},
    // ScriptOnly: the provider's traces, file and line when there is one.
    {"ScriptOnly", false, 0, 0, "plain", kLogTypeLog, kLogTypeError, "plain\n \n(Filename: Engine.cpp Line: 12)\n\n",
     ""},
    {"ScriptOnly", true, 0, 0, "plain", kLogTypeLog, kLogTypeError,
     "plain\nconsole trace \n(Filename: Script.cs Line: 42)\n\n", "listener trace"},
    {"ScriptOnly", true, 0x20001, 7, "two\nlines", kLogTypeException, kLogTypeError,
     "two\nlines\nconsole trace \n(Error: 7 Filename: Script.cs Line: 42)\n\n", "listener trace"},
    {"ScriptOnly", true, 0x40011, 0, "boom", kLogTypeError, kLogTypeError,
     "boom\n \n(Filename: Engine.cpp Line: 12)\n\n", ""},
    {"ScriptOnly", false, 0x300, 0, "two\nlines", kLogTypeError, kLogTypeWarning,
     "two\nlines\n \n(Filename: Engine.cpp Line: 12)\n\n", ""},
    // Full: the fixed text, provider or not.
    {"Full", false, 0, 0, "plain", kLogTypeLog, kLogTypeError,
     "plain\nStacktrace is not supported on this platform. \n(Filename: Engine.cpp Line: 12)\n\n", kNoTrace},
    {"Full", true, 0x11, 5, "two\nlines", kLogTypeError, kLogTypeError,
     "two\nlines\nStacktrace is not supported on this platform. \n(Error: 5 Filename: Engine.cpp Line: 12)\n\n",
     kNoTrace},
    {"Full", true, 0x20001, 0, "boom", kLogTypeException, kLogTypeError,
     "boom\nStacktrace is not supported on this platform. \n(Filename: Engine.cpp Line: 12)\n\n", kNoTrace},
    {"Full", false, 0x300, 0, "boom", kLogTypeError, kLogTypeWarning,
     "boom\nStacktrace is not supported on this platform. \n(Filename: Engine.cpp Line: 12)\n\n", kNoTrace},
    {"Full", false, 0x40300, 0, "boom", kLogTypeError, kLogTypeWarning, "boom\n \n(Filename: Engine.cpp Line: 12)\n\n",
     ""},
};
}

TEST(LogAssert, ConsoleFormsAndCallbacks)
{
    for (const ConsoleCase& c : kConsoleCases)
    {
        SCOPED_TRACE(
            testing::Message() << "stackTraceLogType " << (c.stackTraceLogType ? c.stackTraceLogType : "default")
                               << (c.provider ? ", provider" : "") << ", mode 0x" << std::hex << c.mode << std::dec
                               << ", error " << c.errorNumber << ", message \"" << c.message << "\"");
        LogCapture capture;
        if (c.stackTraceLogType)
        {
            const char* argv[] = {"quellin-player", "-stackTraceLogType", c.stackTraceLogType};
            SetupCommandLine(3, argv);
            ASSERT_TRUE(ApplyStackTraceLogTypeFromCommandLine());
        }
        if (c.provider)
            SetStackTraceProvider(&FakeScriptStackTrace);

        LogMessage(c.message, c.errorNumber, "Engine.cpp", 12, c.mode, 0);

        ASSERT_EQ(capture.prints.size(), 1u);
        EXPECT_EQ(capture.prints[0].text, c.console);
        EXPECT_EQ(capture.prints[0].type, c.consoleType);
        ASSERT_EQ(capture.callbacks.size(), 1u);
        EXPECT_EQ(capture.callbacks[0].message, c.message);
        EXPECT_EQ(capture.callbacks[0].stackTrace, c.listenerStackTrace);
        EXPECT_EQ(capture.callbacks[0].type, c.type);
        EXPECT_TRUE(capture.callbacks[0].isMainThread);
    }
}

TEST(LogAssert, ConsoleFormatsSeenByTheRedirect)
{
    LogCapture capture;
    LogMessage("plain", 0, "", 0, 0, 0);
    LogMessage("boom", 0, "", 0, kLogModeError, 0);
    ASSERT_EQ(capture.prints.size(), 2u);
    EXPECT_EQ(capture.prints[0].format, "%s\n");
    EXPECT_EQ(capture.prints[1].format, "%s %s(%sFilename: %s Line: %i)%s");
    EXPECT_EQ(capture.prints[1].text, "boom\n \n(Filename:  Line: 0)\n\n");
}

TEST(LogAssert, LogTypeFromMode)
{
    const struct
    {
        uint32_t mode;
        LogType type;
    } cases[] = {
        {0, kLogTypeLog},
        {0x4, kLogTypeLog},
        {0x40000, kLogTypeLog},
        {0x1, kLogTypeError},
        {0x11, kLogTypeError},
        {0x8011, kLogTypeError},
        {0x100000, kLogTypeError},
        {0x300, kLogTypeError},
        {0x2, kLogTypeAssert},
        {0x200000, kLogTypeAssert},
        {0x80, kLogTypeWarning},
        {0x200, kLogTypeWarning},
        {0x1000, kLogTypeWarning},
        {0x20000, kLogTypeException},
        {0x20001, kLogTypeException},
        {0x220002, kLogTypeException},
        {0x200080, kLogTypeAssert},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetLogTypeFromMode(c.mode), c.type) << "mode 0x" << std::hex << c.mode;
}

TEST(LogAssert, CallbacksSeeWhetherTheyRunOnTheMainThread)
{
    LogCapture capture;
    std::thread worker([] { LogMessage("from worker", 0, "", 0, kLogModeWarning, 0); });
    worker.join();
    LogMessage("from main", 0, "", 0, kLogModeWarning, 0);

    ASSERT_EQ(capture.callbacks.size(), 2u);
    EXPECT_EQ(capture.callbacks[0].message, "from worker");
    EXPECT_FALSE(capture.callbacks[0].isMainThread);
    EXPECT_EQ(capture.callbacks[0].type, kLogTypeWarning);
    EXPECT_TRUE(capture.callbacks[1].isMainThread);
    EXPECT_EQ(capture.Console(), "from worker\n \n(Filename:  Line: 0)\n\nfrom main\n \n(Filename:  Line: 0)\n\n");
}

namespace
{
int g_InnerCalls = 0;
void LogsAgain(const char* message, const char*, LogType, bool)
{
    ++g_InnerCalls;
    LogMessage("inner", 0, "", 0, kLogModeError, 0);
}
void LogsFromRedirect()
{
    LogMessage("from redirect", 0, "", 0, kLogModeError, 0);
}
}

TEST(LogAssert, LoggingWhileDispatchingIsDropped)
{
    LogCapture capture;
    ASSERT_TRUE(LogCallbacks::Register(&LogsAgain));
    LogMessage("outer", 0, "", 0, 0, 0);
    LogCallbacks::Unregister(&LogsAgain);

    EXPECT_EQ(g_InnerCalls, 1);
    ASSERT_EQ(capture.callbacks.size(), 1u);
    EXPECT_EQ(capture.callbacks[0].message, "outer");
    EXPECT_EQ(capture.Console(), "outer\n");

    // The console redirect also runs inside the dispatch.
    capture.Clear();
    capture.onPrint = &LogsFromRedirect;
    LogMessage("second", 0, "", 0, 0, 0);
    capture.onPrint = nullptr;
    EXPECT_EQ(capture.Console(), "second\n");

    // The guard is released afterwards.
    LogMessage("third", 0, "", 0, 0, 0);
    EXPECT_EQ(capture.Console(), "second\nthird\n");
    EXPECT_EQ(capture.callbacks.size(), 2u);
}

TEST(LogAssert, StackTraceLogTypeFromCommandLine)
{
    const struct
    {
        const char* value; // null: switch absent
        bool applied;
        StackTraceLogType setting;
    } cases[] = {
        {"None", true, kStackTraceLogNone},  {"ScriptOnly", true, kStackTraceLogScriptOnly},
        {"Full", true, kStackTraceLogFull},  {nullptr, false, kStackTraceLogNone},
        {"full", false, kStackTraceLogNone}, {"", false, kStackTraceLogNone},
    };
    const StackTraceLogType defaults[kLogTypeCount] = {kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
                                                       kStackTraceLogScriptOnly, kStackTraceLogNone,
                                                       kStackTraceLogScriptOnly, kStackTraceLogScriptOnly};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        LogCapture capture;
        for (int type = 0; type < kLogTypeCount; ++type)
            ASSERT_EQ(GetStackTraceLogType(static_cast<LogType>(type)), defaults[type]);
        const char* argv[] = {"quellin-player", c.value ? "-stackTraceLogType" : "-batchmode", c.value ? c.value : ""};
        SetupCommandLine(3, argv);

        EXPECT_EQ(ApplyStackTraceLogTypeFromCommandLine(), c.applied);
        for (int type = 0; type < kLogTypeCount; ++type)
            EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(type)), c.applied ? c.setting : defaults[type]);
        // An unknown value is reported; an absent switch is not.
        const bool warned = !c.applied && c.value != nullptr;
        ASSERT_EQ(capture.callbacks.size(), warned ? 1u : 0u);
        if (warned)
        {
            EXPECT_EQ(capture.callbacks[0].type, kLogTypeWarning);
            EXPECT_NE(capture.callbacks[0].message.find("stackTraceLogType"), std::string::npos);
        }
    }
}

TEST(LogAssert, StackTraceSettingsOutOfRangeAreRefused)
{
    LogCapture capture;
    EXPECT_TRUE(SetStackTraceLogType(kLogTypeLog, kStackTraceLogFull));
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogFull);

    EXPECT_FALSE(SetStackTraceLogType(static_cast<LogType>(6), kStackTraceLogFull));
    EXPECT_FALSE(SetStackTraceLogType(static_cast<LogType>(-1), kStackTraceLogFull));
    EXPECT_FALSE(SetStackTraceLogType(kLogTypeError, static_cast<StackTraceLogType>(3)));
    SetAllStackTraceLogTypes(static_cast<StackTraceLogType>(-1));
    EXPECT_EQ(capture.callbacks.size(), 4u);
    for (const LogCapture::Callback& callback : capture.callbacks)
        EXPECT_EQ(callback.type, kLogTypeError);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogScriptOnly);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogFull);
}

TEST(LogAssert, PrintMessageLinesSplitsAndCuts)
{
    const struct
    {
        std::string text;
        int32_t maximum;
        std::vector<std::string> lines;
    } cases[] = {
        {"\r\nab\r\n\ncd", -1, {"ab", "cd"}},
        {"\r\nab\r\n\ncd", 1, {"a", "b", "c", "d"}},
        {"abcdefg", 3, {"abc", "def", "g"}},
        {"abc\ndef\r", 3, {"abc", "def"}}, // a cut that meets a line break adds no empty line
        {"one\rtwo\n\r\n\rthree", -1, {"one", "two", "three"}},
        {"\n\r\n", -1, {}},
        {"", -1, {}},
        {"abc", 0, {"abc"}}, // 0 would never advance: the default maximum applies
        {std::string(1500, 'x'), -1, {std::string(1023, 'x'), std::string(477, 'x')}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "maximum " << c.maximum << ", text \"" << c.text.substr(0, 20) << "\"");
        LogCapture capture;
        PrintMessageLines(c.text.c_str(), c.maximum);
        ASSERT_EQ(capture.prints.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i)
        {
            EXPECT_EQ(capture.prints[i].format, "%s\n");
            EXPECT_EQ(capture.prints[i].text, c.lines[i] + "\n");
            EXPECT_EQ(capture.prints[i].type, kLogTypeConsole);
        }
    }
}

TEST(LogAssert, ConsoleRedirectDecidesWhatReachesStandardOutput)
{
    {
        LogCapture capture;
        testing::internal::CaptureStdout();
        PrintConsole("kept %d\n", 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(capture.prints.size(), 1u);
        EXPECT_EQ(capture.prints[0].text, "kept 1\n");
        EXPECT_EQ(capture.prints[0].type, kLogTypeConsole);

        capture.passToConsole = true;
        testing::internal::CaptureStdout();
        PrintConsole("passed %s\n", "on");
        LogMessage("logged", 0, "", 0, 0, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "passed on\nlogged\n");
        EXPECT_EQ(capture.Console(), "kept 1\npassed on\nlogged\n");
    }
    // No redirect installed.
    testing::internal::CaptureStdout();
    PrintConsole("%s-%i\n", "direct", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "direct-2\n");
}

TEST(LogAssert, LoggingWorksAfterCleanup)
{
    LogCapture capture;
    LogMessage("before", 0, "", 0, kLogModeError, 0);
    PrintMessageLines("a\nb", -1);
    CleanupLogging();
    CleanupLogging();
    LogMessage("after", 0, "", 0, kLogModeError, 0);
    EXPECT_EQ(capture.Console(), "before\n \n(Filename:  Line: 0)\n\na\nb\nafter\n \n(Filename:  Line: 0)\n\n");
}

namespace
{
// What the stack-trace provider sees of each entry: everything LogMessage was given.
struct Reported
{
    std::string message;
    std::string file;
    int32_t line;
    uint32_t mode;
    int32_t errorNumber;
    int32_t instanceID;
};
std::vector<Reported> g_Reported;

void RecordEntry(const std::string& message, std::string&, std::string&, int32_t errorNumber, std::string& file,
                 int32_t& line, uint32_t mode, int32_t instanceID)
{
    g_Reported.push_back({message, file, line, mode, errorNumber, instanceID});
}
}

TEST(LogAssert, LoggingWordsReportTheCallersFileAndLineWithTheirMode)
{
    LogCapture capture;
    SetAllStackTraceLogTypes(kStackTraceLogScriptOnly);
    SetStackTraceProvider(&RecordEntry);
    g_Reported.clear();

    const std::string owned = "from a std::string";
    const EngineString engine("from an EngineString");
    const int32_t first = __LINE__ + 1;
    LogErrorMessage("error");
    LogWarningMessage(owned);
    LogInfoMessage(std::string_view("a view, cut here: not this", 16));
    LogErrorMessage(engine);
    LogWarningMessage("warning");
    LogInfoMessage("message");

    const struct
    {
        const char* message;
        uint32_t mode;
        LogType type;
    } expected[] = {
        {"error", kLogModeError, kLogTypeError},        {"from a std::string", kLogModeWarning, kLogTypeWarning},
        {"a view, cut here", kLogModeLog, kLogTypeLog}, {"from an EngineString", kLogModeError, kLogTypeError},
        {"warning", kLogModeWarning, kLogTypeWarning},  {"message", kLogModeLog, kLogTypeLog},
    };
    ASSERT_EQ(g_Reported.size(), std::size(expected));
    ASSERT_EQ(capture.callbacks.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(expected[i].message);
        EXPECT_EQ(g_Reported[i].message, expected[i].message);
        EXPECT_EQ(g_Reported[i].file, __FILE__);
        EXPECT_EQ(g_Reported[i].line, first + static_cast<int32_t>(i));
        EXPECT_EQ(g_Reported[i].mode, expected[i].mode);
        EXPECT_EQ(g_Reported[i].errorNumber, 0);
        EXPECT_EQ(g_Reported[i].instanceID, 0);
        EXPECT_EQ(capture.callbacks[i].type, expected[i].type);
    }
}

TEST(LogAssert, LoggingWordsWriteTheConsoleFormOfTheEquivalentLogMessage)
{
    LogCapture capture;
    const int32_t line = __LINE__ + 1;
    LogErrorMessage("boom");
    LogMessage("boom", 0, __FILE__, line, kLogModeError, 0);
    ASSERT_EQ(capture.prints.size(), 2u);
    EXPECT_EQ(capture.prints[0].text, capture.prints[1].text);
    EXPECT_EQ(capture.prints[0].type, capture.prints[1].type);
}

// A held thread logs nothing until the hold ends: released, the entries go out in their order with
// their modes; dropped, they never do; an inner hold hands its entries on to the outer one; another
// thread's entries are never held.
TEST(LogAssert, HeldEntriesGoOutInOrderWhenReleasedAndNeverWhenDropped)
{
    LogCapture capture;
    {
        HeldLogEntries held;
        LogMessage("first", 0, "Engine.cpp", 12, kLogModeError, 0);
        LogMessage("second", 0, "", 0, kLogModeLog, 0);
        std::thread([] { LogMessage("elsewhere", 0, "", 0, kLogModeLog, 0); }).join();
        EXPECT_EQ(capture.Console(), "elsewhere\n");
        ASSERT_EQ(held.Entries().size(), 2u);
        EXPECT_EQ(held.Entries()[0].message, "first");
        EXPECT_EQ(held.Entries()[0].mode, uint32_t(kLogModeError));
    }
    EXPECT_EQ(capture.Console(), "elsewhere\nfirst\n \n(Filename: Engine.cpp Line: 12)\n\nsecond\n");
    ASSERT_EQ(capture.callbacks.size(), 3u);
    EXPECT_EQ(capture.callbacks[1].message, "first");

    capture.Clear();
    {
        HeldLogEntries outer;
        {
            HeldLogEntries inner;
            LogMessage("inner", 0, "", 0, kLogModeLog, 0);
            inner.Release();
            EXPECT_EQ(capture.Console(), "");
            LogMessage("after the inner", 0, "", 0, kLogModeLog, 0);
        }
        EXPECT_EQ(outer.Entries().size(), 2u);
        outer.Drop();
        LogMessage("not held", 0, "", 0, kLogModeLog, 0);
    }
    EXPECT_EQ(capture.Console(), "not held\n");
}
