#include "Classes/PlayerSwitches.h"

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

TEST(PlayerSwitches, BadValuesAreRefusedWithTheReason)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"-frames", "x"}, "bad -frames value 'x'"},     {{"-frames", "-3"}, "bad -frames value '-3'"},
        {{"-frames", "12a"}, "bad -frames value '12a'"}, {{"-frames"}, "-frames needs a value"},
        {{"-clock", "fast"}, "bad -clock value 'fast'"}, {{"-device", "watch"}, "bad -device value 'watch'"},
        {{"-bundle"}, "-bundle needs a value"},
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
