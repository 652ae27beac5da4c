#include "Classes/TouchSimulator.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"

namespace
{
const std::string kMirror2 = std::to_string((1ull << 61) | 2); // the mirror of the second press
const std::string kFinger7 = std::to_string((1ull << 62) | 7);

std::vector<std::string> Forwarded()
{
    std::vector<std::string> calls;
    for (const std::string& call : EngineFakeRecorder().calls())
        if (call.rfind("QuellinForwardTouches", 0) == 0)
            calls.push_back(call);
    return calls;
}

class TouchSimulatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EngineFakeRecorder().reset();
        touches.setViewSize(750, 1334);
    }
    TouchSimulator touches;
};

TEST_F(TouchSimulatorTest, MouseButtonIsOneTouchAndCtrlMirrorsASecond)
{
    touches.mouseDown(10, 20, false, 0.0);
    touches.mouseMove(15, 20, 0.1);
    touches.mouseUp(15, 20, 0.2);
    touches.mouseMove(99, 99, 0.3); // no button: nothing
    touches.mouseDown(100, 200, true, 1.0);
    EXPECT_EQ(touches.activeCount(), 2u);
    touches.mouseUp(100, 200, 1.1);
    EXPECT_EQ(touches.activeCount(), 0u);
    EXPECT_EQ(Forwarded(), (std::vector<std::string>{
                               "QuellinForwardTouches(0, [1], [1])",
                               "QuellinForwardTouches(1, [1], [1])",
                               "QuellinForwardTouches(3, [1], [1])",
                               "QuellinForwardTouches(0, [2, " + kMirror2 + "], [2, " + kMirror2 + "])",
                               "QuellinForwardTouches(3, [2, " + kMirror2 + "], [2, " + kMirror2 + "])",
                           }));
}

TEST_F(TouchSimulatorTest, FocusLostCancelsTheHeldTouch)
{
    touches.mouseDown(10, 20, false, 0.0);
    touches.focusLost(0.5);
    touches.mouseUp(10, 20, 0.6); // the release after the cancel is not a touch any more
    touches.focusLost(0.7);       // nothing held: nothing
    EXPECT_EQ(Forwarded(),
              (std::vector<std::string>{"QuellinForwardTouches(0, [1], [1])", "QuellinForwardTouches(4, [1], [1])"}));
}

TEST_F(TouchSimulatorTest, ScriptedFingersAreRefusedOutOfOrder)
{
    touches.mouseDown(1, 1, false, 0.0);
    EXPECT_TRUE(touches.begin(7, 100, 100, 0.0));
    EXPECT_FALSE(touches.begin(7, 100, 100, 0.0));
    EXPECT_FALSE(touches.move(8, 100, 100, 0.0));
    EXPECT_TRUE(touches.end(7, 100, 100, 0.1));
    EXPECT_FALSE(touches.end(7, 100, 100, 0.1));
    // The scripted finger's event lists the mouse's touch too.
    EXPECT_EQ(Forwarded(),
              (std::vector<std::string>{"QuellinForwardTouches(0, [1], [1])",
                                        "QuellinForwardTouches(0, [" + kFinger7 + "], [1, " + kFinger7 + "])",
                                        "QuellinForwardTouches(3, [" + kFinger7 + "], [1, " + kFinger7 + "])"}));
}
} // namespace
