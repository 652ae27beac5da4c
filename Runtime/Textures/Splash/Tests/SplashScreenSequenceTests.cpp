// The splash sequence's timing on a clock the test drives: logos of at least two seconds each,
// the engine logo when the list is empty, the closing half second, and a disabled splash that
// holds nothing back.
#include "Runtime/Textures/Splash/SplashScreenSequence.h"

#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
double s_Now = 0;
double TestClock()
{
    return s_Now;
}

class SplashScreenSequence : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 100; // any start: only differences count
        settings = NewObject<PlayerSettings>();
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
        SetSplashScreenClock(&TestClock);
        ResetSplashScreen();
    }
    void TearDown() override
    {
        ResetSplashScreen();
        SetSplashScreenClock(nullptr);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        Object::Destroy(settings);
    }
    void Configure(bool enabled, bool engineLogo, std::initializer_list<float> durations)
    {
        SplashScreenSettings& splash = settings->GetSplashScreenSettings();
        splash.m_ShowQuellinSplashScreen = enabled;
        splash.m_ShowQuellinSplashLogo = engineLogo;
        splash.m_SplashScreenLogos.clear();
        for (float d : durations)
            splash.m_SplashScreenLogos.push_back(SplashScreenLogo{PPtr<Object>(), d});
    }
    // Steps the clock in tenths of a second from the start until the sequence is done; the time
    // it took.
    double RunUntilDone()
    {
        const double start = s_Now;
        for (int step = 0; step < 1000; ++step)
        {
            if (IsSplashScreenDone())
                return s_Now - start;
            s_Now += 0.1;
        }
        return -1;
    }
    PlayerSettings* settings = nullptr;
};
} // namespace

TEST_F(SplashScreenSequence, EachLogoLastsAtLeastTwoSecondsThenItClosesInHalfASecond)
{
    struct Case
    {
        bool engineLogo;
        std::initializer_list<float> durations;
        double total;
    };
    // Logos of 1 and 3 seconds: 2 + 3 + 0.5. No logos with the engine's: 2 + 0.5. No logos at
    // all: the closing phase alone, after the first update.
    for (const Case& c : {Case{false, {1.0f, 3.0f}, 5.5}, Case{true, {}, 2.5}, Case{false, {}, 0.5}})
    {
        SCOPED_TRACE(c.total);
        ResetSplashScreen();
        Configure(true, c.engineLogo, c.durations);
        EXPECT_TRUE(IsSplashScreenEnabled());
        EXPECT_FALSE(IsSplashScreenDone()) << "enabled and not started: frames wait";
        BeginSplashScreen();
        EXPECT_EQ(kSplashShowingLogos, GetSplashScreenState());
        EXPECT_NEAR(c.total, RunUntilDone(), 0.1 + 1e-6);
        EXPECT_EQ(kSplashDone, GetSplashScreenState());
        // Done stays done.
        s_Now += 10;
        EXPECT_TRUE(IsSplashScreenDone());
    }
}

TEST_F(SplashScreenSequence, TheLogoTimesStepExactlyOnTheClock)
{
    Configure(true, false, {1.0f, 3.0f});
    BeginSplashScreen();
    EXPECT_DOUBLE_EQ(2.0, GetSplashScreenCurrentDuration());
    s_Now += 1.999;
    EXPECT_FALSE(IsSplashScreenDone());
    s_Now += 0.001;
    EXPECT_FALSE(IsSplashScreenDone());
    EXPECT_DOUBLE_EQ(3.0, GetSplashScreenCurrentDuration()) << "the second logo";
    s_Now += 3.0;
    EXPECT_FALSE(IsSplashScreenDone());
    EXPECT_EQ(kSplashClosing, GetSplashScreenState());
    s_Now += 0.5;
    EXPECT_TRUE(IsSplashScreenDone());
}

TEST_F(SplashScreenSequence, DisabledTheFirstFrameRunsAtOnce)
{
    Configure(false, true, {4.0f});
    EXPECT_FALSE(IsSplashScreenEnabled());
    EXPECT_TRUE(IsSplashScreenDone());
    EXPECT_EQ(kSplashNotStarted, GetSplashScreenState());
    // Without player settings there is no splash either.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    EXPECT_TRUE(IsSplashScreenDone());
}
