// The VR splash: how long it shows, its quad's proportions and its lagging follow.
#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Player/VR/Tests/VRTestSupport.h"
#include "Runtime/Player/VR/VRSplashScreen.h"

namespace
{
double s_Now = 0.0;

double TestClock()
{
    return s_Now;
}

// The first scene's load as the splash sees it: progress set by the test.
class FakeLoad : public AsyncOperation
{
public:
    bool IsDone() override { return done; }
    float GetProgress() override { return progress; }
    bool GetAllowSceneActivation() override { return allow; }
    void SetAllowSceneActivation(bool value) override { allow = value; }
    bool done = false;
    float progress = 0.0f;
    bool allow = true;
};

FakeLoad* s_Load = nullptr;
int s_SyncLoads = 0;

AsyncOperation* TestLoader(bool async)
{
    if (!async)
    {
        ++s_SyncLoads;
        return nullptr;
    }
    s_Load = new FakeLoad();
    s_Load->Retain(); // the test's reference, beside the splash's
    return s_Load;
}

class VRSplashScreenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 100.0;
        s_Load = nullptr;
        s_SyncLoads = 0;
        VRSplashScreen::SetClock(&TestClock);
        VRSplashScreen::SetFirstSceneLoader(&TestLoader);
    }
    void TearDown() override
    {
        VRSplashScreen::SetClock(nullptr);
        VRSplashScreen::SetFirstSceneLoader(nullptr);
        if (s_Load != nullptr)
            s_Load->Release();
        s_Load = nullptr;
    }
};

TEST_F(VRSplashScreenTest, ShowsAtLeastItsDurationAndUntilTheLoadWaitsForActivation)
{
    VRSplashScreen splash(true, 1, Vector3f(0, 0, 0), 4.5, 0.3f, 0.3f, 0.3f, 1.0f, 1.0f);
    ASSERT_NE(splash.GetCameraObject(), nullptr);
    ASSERT_NE(splash.GetRootObject(), nullptr);
    EXPECT_TRUE(splash.Update(nullptr));
    ASSERT_NE(s_Load, nullptr);
    EXPECT_FALSE(s_Load->allow); // held at activation
    s_Load->progress = 0.95f;

    s_Now = 104.4;
    EXPECT_TRUE(splash.Update(nullptr));
    EXPECT_TRUE(splash.IsVisible());

    // Past the duration, but the load has not reached its activation point.
    s_Load->progress = 0.5f;
    s_Now = 106.0;
    EXPECT_TRUE(splash.Update(nullptr));
    EXPECT_TRUE(splash.IsVisible());

    s_Load->progress = 0.9f;
    EXPECT_TRUE(splash.Update(nullptr));
    EXPECT_FALSE(splash.IsVisible());
    EXPECT_FALSE(splash.GetRootObject()->IsActive());

    // Hidden: the scene may activate; the splash lasts until the load is done.
    EXPECT_TRUE(splash.Update(nullptr));
    EXPECT_TRUE(s_Load->allow);
    s_Load->done = true;
    EXPECT_FALSE(splash.Update(nullptr));
    EXPECT_EQ(splash.GetCameraObject(), nullptr);
    EXPECT_EQ(splash.GetRootObject(), nullptr);
    EXPECT_EQ(splash.GetLoadOperation(), nullptr);
    EXPECT_EQ(s_Load->GetReferenceCount(), 1);
}

TEST_F(VRSplashScreenTest, WithoutAsynchronousLoadingTheSceneLoadsWhenItEnds)
{
    VRSplashScreen splash(false, 0, Vector3f(0, 0, 0), 4.5, 0.3f, 0.3f, 0.3f, 1.0f, 1.0f);
    EXPECT_TRUE(splash.Update(nullptr));
    EXPECT_EQ(s_Load, nullptr);
    s_Now = 104.5;
    EXPECT_TRUE(splash.Update(nullptr));
    EXPECT_FALSE(splash.IsVisible());
    EXPECT_EQ(s_SyncLoads, 0);
    EXPECT_FALSE(splash.Update(nullptr));
    EXPECT_EQ(s_SyncLoads, 1);
}

TEST(VRSplashScreen, TheQuadKeepsThePicturesProportions)
{
    struct Case
    {
        int32_t width, height;
        float x, y;
    };
    for (const Case& c : {Case{256, 256, 1.0f, 1.0f}, Case{512, 256, 1.0f, 0.5f}, Case{256, 512, 0.5f, 1.0f},
                          Case{1920, 1080, 1.0f, 0.5625f}})
    {
        const Vector2f size = VRSplashScreen::QuadSize(c.width, c.height, 1.0f);
        EXPECT_FLOAT_EQ(size.x, c.x) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(size.y, c.y) << c.width << "x" << c.height;
    }
    const Vector2f scaled = VRSplashScreen::QuadSize(512, 256, 2.0f);
    EXPECT_FLOAT_EQ(scaled.x, 2.0f);
    EXPECT_FLOAT_EQ(scaled.y, 1.0f);
}

TEST(VRSplashScreen, TheFollowComesToRestNearTheGazeAndNeverRunsFaster)
{
    // Looking 20 degrees away: the speed and the blend rise to their limit and stay there.
    float speed = 0.0f;
    float blend = 0.0f;
    for (int step = 0; step < 200; ++step)
    {
        VRSplashScreen::FollowStep(20.0f, 1.0f / 30.0f, speed, blend);
        EXPECT_LE(speed, 0.05f);
        EXPECT_LE(blend, 0.05f);
    }
    EXPECT_FLOAT_EQ(speed, 0.05f);
    EXPECT_FLOAT_EQ(blend, 0.05f);
    // Within 7.5 degrees the speed falls, the blend follows and both come to rest at zero.
    for (int step = 0; step < 600; ++step)
    {
        const float before = blend;
        VRSplashScreen::FollowStep(5.0f, 1.0f / 30.0f, speed, blend);
        EXPECT_LE(blend, before + 1e-7f);
    }
    EXPECT_FLOAT_EQ(blend, 0.0f);
    EXPECT_FLOAT_EQ(speed, 0.0f);
}
} // namespace
