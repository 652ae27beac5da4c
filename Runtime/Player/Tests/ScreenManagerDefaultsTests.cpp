// The screen manager's default operations, on a manager that overrides none of them: orientation
// requests and the current orientation kept apart, a resolution change that reports failure but
// still ends the request, an idle time-out that always means never, and no guessed density.
#include "Runtime/Player/ScreenManager.h"

#include <gtest/gtest.h>

namespace
{
class BareScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 480; }
};
} // namespace

TEST(ScreenManagerDefaults, OrientationRequestAndCurrentOrientationStayApart)
{
    BareScreen screen;
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    EXPECT_EQ(screen.GetRequestedOrientation(), 0);
    screen.RequestOrientation(5);
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    EXPECT_EQ(screen.GetRequestedOrientation(), 5);
    screen.SetScreenOrientation(3);
    EXPECT_EQ(screen.GetScreenOrientation(), 3);
    EXPECT_EQ(screen.GetRequestedOrientation(), 5);
}

TEST(ScreenManagerDefaults, ResolutionChangesFailButThePendingRequestIsCleared)
{
    BareScreen screen;
    EXPECT_FALSE(screen.SetResolutionDirect(640, 480, 1, 60));
    screen.RequestResolution(640, -1, -1, -1);
    screen.ApplyRequestedResolution();
    EXPECT_EQ(screen.GetRequestedWidth(), -1);
    EXPECT_EQ(screen.GetWidth(), 320);
}

TEST(ScreenManagerDefaults, IdleTimeoutIsNeverAndDensityIsZero)
{
    BareScreen screen;
    screen.SetSleepTimeout(30);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_EQ(screen.GetDPI(), 0.0f);
}
