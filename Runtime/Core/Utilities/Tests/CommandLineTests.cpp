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

#include <vector>

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/BitWordCount.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Core/Utilities/FNV1aHash.h"

namespace
{
struct CommandLineScope
{
    explicit CommandLineScope(std::vector<const char*> argv)
    {
        batch = IsBatchmode();
        SetupCommandLine(static_cast<int>(argv.size()), argv.data());
    }
    ~CommandLineScope()
    {
        const char* none[] = {"p"};
        SetupCommandLine(1, none);
        SetBatchmode(batch);
    }
    bool batch;
};
} // namespace

TEST(CommandLine, SwitchNamesIgnoreAsciiCaseButNotTheDash)
{
    struct Case
    {
        const char* argument;
        bool batch;
    } cases[] = {{"-batchmode", true},   {"-BATCHMODE", true}, {"-BatchMode", true},
                 {"--batchmode", false}, {"batchmode", false}, {"-batchmodes", false}};
    for (const Case& c : cases)
    {
        SetBatchmode(false);
        CommandLineScope scope({"p", c.argument});
        EXPECT_EQ(HasCommandLineArgument("batchmode"), c.batch) << c.argument;
        EXPECT_EQ(HasCommandLineArgumentIgnoreCase("batchmode"), c.batch) << c.argument;
        EXPECT_EQ(IsBatchmode(), c.batch) << c.argument;
        EXPECT_EQ(IsInteractiveSession(), !c.batch) << c.argument;
    }
    SetBatchmode(false);
    CommandLineScope automated({"p", "-automated"});
    EXPECT_TRUE(IsAutomated());
    EXPECT_FALSE(IsInteractiveSession());
}

TEST(CommandLine, ValuesRunToTheNextSwitch)
{
    struct Case
    {
        std::vector<const char*> argv;
        const char* name;
        std::vector<std::string> values;
    } cases[] = {
        {{"p", "-vrmode", "a", "b", "-x", "c"}, "vrmode", {"a", "b"}},
        {{"p", "-vrmode"}, "vrmode", {}},
        {{"p", "-vrmode", "-x", "c"}, "vrmode", {}},
        {{"p", "-vrmode", "first", "-vrmode", "second"}, "vrmode", {"first"}},
        {{"p", "-x", "c"}, "vrmode", {}},
    };
    for (const Case& c : cases)
    {
        CommandLineScope scope(c.argv);
        EXPECT_EQ(GetValuesForCommandLineArgument(c.name), c.values);
        EXPECT_EQ(GetFirstValueForCommandLineArgument(c.name), c.values.empty() ? "" : c.values[0]);
    }
}

TEST(CommandLine, StackTraceSwitchTakesOnlyItsExactValues)
{
    struct Case
    {
        const char* value;
        StackTraceLogType expected;
    } cases[] = {{"None", kStackTraceLogNone},
                 {"Full", kStackTraceLogFull},
                 {"ScriptOnly", kStackTraceLogScriptOnly},
                 {"full", kStackTraceLogScriptOnly}, // lower case changes nothing
                 {"Bogus", kStackTraceLogScriptOnly}};
    for (const Case& c : cases)
    {
        SetAllStackTraceLogTypes(kStackTraceLogScriptOnly);
        CommandLineScope scope({"p", "-stackTraceLogType", c.value});
        EXPECT_EQ(GetStackTraceLogType(kLogTypeWarning), c.expected) << c.value;
    }
    SetAllStackTraceLogTypes(kStackTraceLogScriptOnly);
}

TEST(BitWordCount, RoundsUpToWholeWords)
{
    const uint32_t cases[][2] = {{0, 0}, {1, 1}, {32, 1}, {33, 2}, {0xFFFFFFFFu, 0x8000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(GetBitWordCount(c[0]), c[1]) << c[0];
}

TEST(Crc32Steps, AreTheStandardCrc)
{
    EXPECT_EQ(Crc32Finish(Crc32Begin()), 0u);
    const char* check = "123456789";
    uint32_t crc = Crc32Begin();
    crc = Crc32Update(crc, check, 4);
    crc = Crc32Update(crc, check + 4, 5);
    EXPECT_EQ(Crc32Finish(crc), 0xCBF43926u);
    EXPECT_EQ(FNV1aHashString("abc"), 0x02062503u);
}
