#include "Runtime/Player/JoystickNames.h"

#include <gtest/gtest.h>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Player/MonotonicSeconds.h"

namespace
{
// A fresh record over a virtual clock and two connected controllers.
class JoystickNamesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetMonotonicClock(&clock);
        DestroyJoystickNames();
        ShellFakeRecorder().reset();
        ShellFakeRecorder().setAnswer("ShellGetJoystickCount", plat::Value::numberWithInt(2));
        ShellFakeRecorder().setAnswer("ShellGetJoystickName",
                                      plat::Value::array({plat::Value::string("[extended,wired] joystick 1 by A"),
                                                          plat::Value::string("[basic,wireless] joystick 2 by B")}));
    }
    void TearDown() override
    {
        DestroyJoystickNames();
        ShellFakeRecorder().reset();
        SetMonotonicClock(nullptr);
    }
    void Advance(double seconds) { clock.advanceBy(plat::Clock::secondsToTicks(seconds)); }

    plat::Clock clock{plat::Clock::Kind::Virtual};
};

TEST_F(JoystickNamesTest, FindOfANullOrMissingNameAnswersMinusOneWithoutARefresh)
{
    JoystickNames& names = GetJoystickNames();
    EXPECT_EQ(names.Find(nullptr), -1);
    EXPECT_EQ(names.Find("VR Controller"), -1);
    EXPECT_EQ(names.FindOrAdd(nullptr), -1);
    EXPECT_TRUE(ShellFakeRecorder().calls().empty());
    EXPECT_TRUE(names.GetConnectedNames().empty());
}

TEST_F(JoystickNamesTest, FindOrAddAppendsWithFlagOneAndCountsTheConnectedControllersFirst)
{
    JoystickNames& names = GetJoystickNames();
    EXPECT_EQ(names.FindOrAdd("Left Hand"), 2); // the first use refreshes: two controllers, position 0
    EXPECT_EQ(ShellFakeRecorder().trace(), "ShellGetJoystickCount()\n"
                                           "ShellGetJoystickName(0, 128)\nShellGetJoystickName(1, 128)\n");
    ASSERT_EQ(names.GetConnectedNames().size(), 2u);
    EXPECT_EQ(names.GetConnectedNames()[1], EngineString("[basic,wireless] joystick 2 by B"));
    EXPECT_EQ(names.GetFlag("Left Hand"), 1);
    EXPECT_EQ(names.FindOrAdd("Right Hand"), 3);
    EXPECT_EQ(names.FindOrAdd("Left Hand"), 2); // found, not added again
    EXPECT_EQ(names.Find("Right Hand"), 3);
    names.SetFlag("Right Hand", 0);
    EXPECT_EQ(names.GetFlag("Right Hand"), 0);
    EXPECT_EQ(names.GetFlag("Left Hand"), 1);
    EXPECT_EQ(names.GetFlag("Nobody"), 0);
}

TEST_F(JoystickNamesTest, TheControllerListRefreshesOnlyAfterMoreThanOneSecond)
{
    JoystickNames& names = GetJoystickNames();
    names.FindOrAdd("Pad");
    ShellFakeRecorder().clearCalls();
    ShellFakeRecorder().setAnswer("ShellGetJoystickCount", plat::Value::numberWithInt(1));
    Advance(0.5);
    EXPECT_EQ(names.Find("Pad"), 2);
    Advance(0.5); // exactly one second: not yet
    EXPECT_EQ(names.Find("Pad"), 2);
    EXPECT_EQ(ShellFakeRecorder().count("ShellGetJoystickCount"), 0u);
    Advance(0.01);
    EXPECT_EQ(names.Find("Pad"), 1); // one controller left
    EXPECT_EQ(ShellFakeRecorder().count("ShellGetJoystickCount"), 1u);
    Advance(0.5);
    EXPECT_EQ(names.Find("Pad"), 1);
    EXPECT_EQ(ShellFakeRecorder().count("ShellGetJoystickCount"), 1u);
}

TEST_F(JoystickNamesTest, AControllerWithoutANameAnswersUnknown)
{
    ShellFakeRecorder().setAnswer("ShellGetJoystickCount", plat::Value::numberWithInt(3));
    JoystickNames& names = GetJoystickNames();
    names.FindOrAdd("Pad");
    ASSERT_EQ(names.GetConnectedNames().size(), 3u);
    EXPECT_EQ(names.GetConnectedNames()[2], EngineString("unknown"));
}
} // namespace
