#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/LogOnce.h"

#include <gtest/gtest.h>

namespace
{
// Gives the test a fresh set (the registry allocates it at start-up) and removes it after.
struct LogOnceSetScope
{
    LogOnceSetScope()
    {
        GetLogOnceSetEntry().Destroy();
        GetLogOnceSetEntry().Allocate();
    }
    ~LogOnceSetScope() { GetLogOnceSetEntry().Destroy(); }
};
}

TEST(LogOnce, LogsEachKeyOnce)
{
    LogOnceSetScope set;
    LogCapture capture;
    LogStringOnce("Shader unsupported", kLogModeWarning, 10);
    LogStringOnce("Shader unsupported", kLogModeWarning, 10);
    ASSERT_EQ(capture.callbacks.size(), 1u);
    EXPECT_EQ(capture.callbacks[0].message, "Shader unsupported");
    EXPECT_EQ(capture.callbacks[0].type, kLogTypeWarning);

    // Any part of the key that differs logs again; a prefix is a different text.
    LogStringOnce("Shader unsupported", kLogModeWarning, 11);
    LogStringOnce("Shader unsupported", kLogModeError, 10);
    LogStringOnce("Shader unsupporte", kLogModeWarning, 10);
    LogStringOnce("Shader unsupported!", kLogModeWarning, 10);
    EXPECT_EQ(capture.callbacks.size(), 5u);
    LogStringOnce("Shader unsupported", kLogModeWarning, 11);
    LogStringOnce("Shader unsupporte", kLogModeWarning, 10);
    EXPECT_EQ(capture.callbacks.size(), 5u);
    EXPECT_EQ(capture.callbacks[1].type, kLogTypeWarning);
    EXPECT_EQ(capture.callbacks[2].type, kLogTypeError);
}

TEST(LogOnce, ClearingTheSetLogsAgain)
{
    LogOnceSetScope set;
    LogCapture capture;
    LogStringOnce("Missing font", kLogModeErrorPlain, 0);
    ClearLogOnceSet();
    LogStringOnce("Missing font", kLogModeErrorPlain, 0);
    LogStringOnce("Missing font", kLogModeErrorPlain, 0);
    EXPECT_EQ(capture.callbacks.size(), 2u);
}

TEST(LogOnce, WithoutTheSetEveryCallLogs)
{
    GetLogOnceSetEntry().Destroy();
    LogCapture capture;
    LogStringOnce("Early message", kLogModeWarning, 0);
    LogStringOnce("Early message", kLogModeWarning, 0);
    ClearLogOnceSet();
    EXPECT_EQ(capture.callbacks.size(), 2u);
}
