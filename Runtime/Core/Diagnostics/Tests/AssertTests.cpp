#include "Runtime/Core/Diagnostics/Assert.h"

#include "Runtime/Core/Callbacks/LogCallbacks.h"
#include "Runtime/Core/Diagnostics/Tests/AssertCapture.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct Recorded
{
    std::string condition;
    std::string message;
    std::string file;
    int32_t line;
};
std::vector<Recorded> g_Recorded;

void Record(const AssertFailure& failure)
{
    g_Recorded.push_back({failure.condition, failure.message, failure.file, failure.line});
}

void RecordSecond(const AssertFailure& failure)
{
    g_Recorded.push_back({"second", failure.message, failure.file, failure.line});
}

int g_Evaluations = 0;
bool Counted(bool value)
{
    ++g_Evaluations;
    return value;
}
}

TEST(Assert, FailureReachesTheHandlerWithConditionMessageFileAndLine)
{
    AssertHandlerScope scope(&Record);
    g_Recorded.clear();
    g_Evaluations = 0;
    const int count = 3;

    QUELLIN_ASSERT(Counted(count == 3), "never reported");
    EXPECT_TRUE(g_Recorded.empty());
    const int32_t line = __LINE__ + 1;
    QUELLIN_ASSERT(Counted(count < 2), "count must stay below two");

    EXPECT_EQ(g_Evaluations, 2); // once each, passed or failed
    ASSERT_EQ(g_Recorded.size(), 1u);
    EXPECT_EQ(g_Recorded[0].condition, "Counted(count < 2)");
    EXPECT_EQ(g_Recorded[0].message, "count must stay below two");
    EXPECT_EQ(g_Recorded[0].file, __FILE__);
    EXPECT_EQ(g_Recorded[0].line, line);
}

TEST(Assert, ScopesNestAndPutThePreviousHandlerBack)
{
    EXPECT_EQ(GetAssertHandler(), &DefaultAssertHandler);
    g_Recorded.clear();
    {
        AssertHandlerScope outer(&Record);
        {
            AssertHandlerScope inner(&RecordSecond);
            QUELLIN_ASSERT(false, "inner");
        }
        EXPECT_EQ(GetAssertHandler(), &Record);
        QUELLIN_ASSERT(false, "outer");
    }
    EXPECT_EQ(GetAssertHandler(), &DefaultAssertHandler);
    ASSERT_EQ(g_Recorded.size(), 2u);
    EXPECT_EQ(g_Recorded[0].condition, "second");
    EXPECT_EQ(g_Recorded[0].message, "inner");
    EXPECT_EQ(g_Recorded[1].condition, "false");
    EXPECT_EQ(g_Recorded[1].message, "outer");
}

TEST(Assert, ThrowingHandlerStopsTheActionAtTheCheck)
{
    bool ranOn = false;
    EXPECT_EQ(FailedAssertMessage([&] {
                  QUELLIN_ASSERT(1 + 1 == 3, "arithmetic is broken");
                  ranOn = true;
              }),
              "arithmetic is broken");
    EXPECT_FALSE(ranOn);
    EXPECT_EQ(FailedAssertMessage([] { QUELLIN_ASSERT(true, "holds"); }), "");
    EXPECT_EQ(GetAssertHandler(), &DefaultAssertHandler);
}

namespace
{
// Console text and log callbacks of the dying child, on standard error where the death test
// reads them.
bool ConsoleToStandardError(LogType, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return false;
}

void CallbackToStandardError(const char* message, const char*, LogType type, bool)
{
    std::fprintf(stderr, "callback: type %d, %s\n", static_cast<int>(type), message);
}

void AssertInsideCallback(const char*, const char*, LogType, bool)
{
    QUELLIN_ASSERT(false, "failed while a log entry is dispatched");
}

void FailWithTheDefaultHandler()
{
    SetPrintfRedirect(&ConsoleToStandardError);
    LogCallbacks::Register(&CallbackToStandardError);
    const int index = 4;
    QUELLIN_ASSERT(index < 2, "index past the end");
}

void FailInsideALogCallback()
{
    LogCallbacks::Register(&AssertInsideCallback);
    LogMessage("an ordinary error", 0, "", 0, kLogModeError, 0);
}
}

TEST(AssertDeathTest, DefaultHandlerLogsAnAssertEntryAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The callback sees an assert-type entry (1); the console adds the file and line.
    EXPECT_DEATH(FailWithTheDefaultHandler(),
                 "callback: type 1, Assertion failed: index past the end \\(index < 2\\).*"
                 "Assertion failed: index past the end \\(index < 2\\).*Filename: .*AssertTests\\.cpp Line: [0-9]+");
}

TEST(AssertDeathTest, FailureWhileDispatchingALogEntryStillReachesStandardError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(FailInsideALogCallback(), "Assertion failed: failed while a log entry is dispatched \\(false\\)\n"
                                           "\\(Filename: .*AssertTests\\.cpp Line: [0-9]+\\)");
}
