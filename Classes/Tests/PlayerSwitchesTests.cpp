#include "Classes/PlayerSwitches.h"

#include "Classes/MainDisplaySurface.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
bool Parse(std::vector<const char*> arguments, PlayerSwitches& out, std::string& error)
{
    arguments.insert(arguments.begin(), "quellin-player");
    return ParsePlayerSwitches(static_cast<int>(arguments.size()), arguments.data(), out, error);
}
} // namespace

TEST(PlayerSwitches, GoodValuesAreTakenAndEngineSwitchesPass)
{
    PlayerSwitches switches;
    std::string error;
    ASSERT_TRUE(
        Parse({"-bundle", "b", "-batchmode", "-frames", "60", "-clock", "real", "-device", "ipad"}, switches, error));
    EXPECT_EQ(switches.frames, 60);
    EXPECT_EQ(switches.device, "ipad");
    ASSERT_TRUE(Parse({}, switches, error));
    EXPECT_EQ(switches.frames, -1);
}

TEST(PlayerSwitches, ScreenAndCaptureSwitches)
{
    PlayerSwitches switches;
    std::string error;
    ASSERT_TRUE(Parse({"-screen", "568x320@2", "-gles2-context", "-screenshot", "out", "-screenshot-frames", "1,30,60"},
                      switches, error))
        << error;
    EXPECT_EQ(switches.screen, "568x320@2");
    EXPECT_TRUE(switches.gles2Context);
    EXPECT_EQ(switches.screenshotFrames, (std::vector<int64_t>{1, 30, 60}));
    const struct
    {
        int64_t frame;
        bool captured;
    } listed[] = {{0, false}, {1, true}, {2, false}, {30, true}, {60, true}, {61, false}};
    for (const auto& row : listed)
        EXPECT_EQ(IsScreenshotFrame(switches, row.frame), row.captured) << row.frame;

    ASSERT_TRUE(Parse({"-screenshot", "out", "-screenshot-every", "10"}, switches, error));
    EXPECT_FALSE(IsScreenshotFrame(switches, 5));
    EXPECT_TRUE(IsScreenshotFrame(switches, 20));
    ASSERT_TRUE(Parse({"-screenshot", "out"}, switches, error));
    EXPECT_TRUE(IsScreenshotFrame(switches, 7)); // every frame when none is listed
    ASSERT_TRUE(Parse({"-screenshot-frames", "3"}, switches, error));
    EXPECT_FALSE(IsScreenshotFrame(switches, 3)); // no directory: no captures
}

TEST(MainDisplaySurface, PixelSizeFollowsTheModelAndTheScreenSwitch)
{
    const struct
    {
        const char* device;
        const char* screen;
        bool valid;
        int32_t width, height;
    } cases[] = {
        {"", "", true, 1334, 750},           {"ipad", "", true, 2048, 1536},      {"small", "", true, 1136, 640},
        {"iphone", "100x50", true, 100, 50}, {"", "667x375@3", true, 2001, 1125}, {"", "667x", false, 0, 0},
        {"", "0x10@2", false, 0, 0},         {"", "10x10@2z", false, 0, 0},       {"", "10x10@0", false, 0, 0},
    };
    for (const auto& c : cases)
    {
        int32_t width = 0, height = 0;
        EXPECT_EQ(MainDisplayPixelSize(c.device, c.screen, width, height), c.valid) << c.screen;
        if (c.valid)
        {
            EXPECT_EQ(width, c.width) << c.screen;
            EXPECT_EQ(height, c.height) << c.screen;
        }
    }
}

TEST(PlayerSwitches, BadValuesAreRefusedWithTheReason)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"-frames", "x"}, "bad -frames value 'x'"},
        {{"-frames", "-3"}, "bad -frames value '-3'"},
        {{"-frames", "12a"}, "bad -frames value '12a'"},
        {{"-frames"}, "-frames needs a value"},
        {{"-clock", "fast"}, "bad -clock value 'fast'"},
        {{"-device", "watch"}, "bad -device value 'watch'"},
        {{"-bundle"}, "-bundle needs a value"},
        {{"-screen", "big"}, "bad -screen value 'big'"},
        {{"-screenshot-frames", "1,,3"}, "bad -screenshot-frames value '1,,3'"},
        {{"-screenshot-frames", "0"}, "bad -screenshot-frames value '0'"},
        {{"-screenshot-every", "0"}, "bad -screenshot-every value '0'"},
    };
    for (const Case& c : cases)
    {
        PlayerSwitches switches;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, switches, error)) << c.reason;
        EXPECT_EQ(error, c.reason);
        const std::string line = PlayerUsageLine(error);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(line.rfind("usage: quellin-player", 0), 0u);
    }
}

TEST(PlayerSwitches, ALongBadValueIsQuotedCutWithItsLength)
{
    const std::string value = "fast" + std::string(1u << 20, 'x') + "slow";
    PlayerSwitches switches;
    std::string error;
    EXPECT_FALSE(Parse({"-clock", value.c_str()}, switches, error));
    EXPECT_EQ(error.rfind("bad -clock value 'fastxx", 0), 0u) << error.substr(0, 300);
    EXPECT_NE(error.find("xx...xx"), std::string::npos) << error.substr(0, 300);
    EXPECT_NE(error.find("xxslow' (1048584 bytes)"), std::string::npos) << error.substr(0, 300);
    EXPECT_LT(error.size(), 300u);
}
