#include "Runtime/Core/Utilities/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, SwitchesAndTheirValues)
{
    const char* argv[] = {"quellin-player", "-debugallocator", "1", "-stackTraceLogType", "Full",
                          "-batch",         "debugallocator"};
    SetupCommandLine(7, argv);

    EXPECT_TRUE(HasCommandLineArgument("debugallocator"));
    EXPECT_TRUE(HasCommandLineArgument("batch"));
    EXPECT_FALSE(HasCommandLineArgument("quellin-player")); // the program name is no switch
    EXPECT_FALSE(HasCommandLineArgument("debug"));          // no prefix matches
    EXPECT_FALSE(HasCommandLineArgument("1"));

    EXPECT_EQ(GetFirstValueForCommandLineArgument("debugallocator"), "1");
    EXPECT_EQ(GetFirstValueForCommandLineArgument("stackTraceLogType"), "Full");
    EXPECT_EQ(GetFirstValueForCommandLineArgument("batch"), "debugallocator");
    EXPECT_EQ(GetFirstValueForCommandLineArgument("missing"), "");

    const char* last[] = {"p", "-stackTraceLogType"};
    SetupCommandLine(2, last);
    EXPECT_TRUE(HasCommandLineArgument("stackTraceLogType"));
    EXPECT_EQ(GetFirstValueForCommandLineArgument("stackTraceLogType"), "");
    EXPECT_FALSE(HasCommandLineArgument("batch")); // replaced, not appended
}
