// Colour and float tweens and their runner: channel modes, clamped fractions, the steps under the
// virtual clock, zero durations, inactive hosts, a second Begin replacing the first, no host.
#include <vector>

#include <gtest/gtest.h>

#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Core/Tests/UITestWorld.h"
#include "ScriptUI/Core/Tweens.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

namespace UITests
{
class TweenHost : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TweenHost, QuellinEngine::CodeBehaviour);
};
} // namespace UITests

SCRIPT_REFLECT(UITests::TweenHost, "UITests");

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

std::vector<Color> g_Colors;
std::vector<float> g_Values;

ColorTween MakeColorTween(Color from, Color to, ColorTweenChannels channels, float duration)
{
    ColorTween t = ColorTween();
    t.set_startColor(from);
    t.set_targetColor(to);
    t.set_channels(channels);
    t.set_duration(duration);
    t.set_unscaledTime(true);
    t.AddChangeListener(Ref<Events::EventAction1<Color>>(scriptrt::Lambda([](Color c) { g_Colors.push_back(c); })));
    return t;
}

FloatTween MakeFloatTween(float from, float to, float duration)
{
    FloatTween t = FloatTween();
    t.set_startValue(from);
    t.set_targetValue(to);
    t.set_duration(duration);
    t.AddChangeListener(Ref<Events::EventAction1<float>>(scriptrt::Lambda([](float v) { g_Values.push_back(v); })));
    return t;
}

class ColorTweenTest : public UIWorldTest
{
protected:
    void SetUp() override
    {
        UIWorldTest::SetUp();
        g_Colors.clear();
        g_Values.clear();
    }
};

TEST_F(ColorTweenTest, ChannelsAndClampedFractions)
{
    struct Case
    {
        ColorTweenChannels channels;
        float fraction;
        Color expected;
    };
    const Case cases[] = {
        {ColorTweenChannels::AlphaOnly, 0.5f, Color(1, 0, 0, 0.5f)},
        {ColorTweenChannels::ColorOnly, 0.5f, Color(0.5f, 0, 0.5f, 1)},
        {ColorTweenChannels::AllChannels, 0.5f, Color(0.5f, 0, 0.5f, 0.5f)},
        {ColorTweenChannels::AllChannels, 3.0f, Color(0, 0, 1, 0)},
        {ColorTweenChannels::AllChannels, -1.0f, Color(1, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        g_Colors.clear();
        ColorTween t = MakeColorTween(Color(1, 0, 0, 1), Color(0, 0, 1, 0), c.channels, 1);
        t.ApplyProgress(c.fraction);
        ASSERT_EQ(g_Colors.size(), 1u);
        EXPECT_FLOAT_EQ(g_Colors[0].r, c.expected.r) << int(c.channels) << " " << c.fraction;
        EXPECT_FLOAT_EQ(g_Colors[0].b, c.expected.b);
        EXPECT_FLOAT_EQ(g_Colors[0].a, c.expected.a);
    }
    ColorTween silent = ColorTween();
    EXPECT_FALSE(silent.HasTarget());
    silent.ApplyProgress(1); // no event: nothing happens
    FloatTween f = MakeFloatTween(2, 4, 1);
    f.ApplyProgress(0.25f);
    f.ApplyProgress(7);
    EXPECT_EQ(g_Values, (std::vector<float>{2.5f, 4.0f}));
}

class TweenCoroutineRunnerTest : public ColorTweenTest
{
protected:
    Ref<TweenHost> Host()
    {
        Ref<GameObject> object = GameObject::New("Host"_s);
        return object->AddComponent<TweenHost>();
    }
};

TEST_F(TweenCoroutineRunnerTest, StepsWithTheVirtualClockApplyTheFractionsFrameByFrame)
{
    Ref<TweenCoroutineRunner<FloatTween>> runner = scriptrt::Make<TweenCoroutineRunner<FloatTween>>();
    runner->Bind(Host());
    FloatTween t = MakeFloatTween(0, 10, 0.1f);
    t.set_unscaledTime(true);
    runner->Begin(t);
    ASSERT_EQ(g_Values.size(), 1u) << "the first step runs inside Begin";
    world.Run(0.2, 0.02);
    // Begin's step comes before any frame time (0); then 0.02 s per step, the last in-between step
    // just under the duration in float sums, and the end value once more in the step after.
    const std::vector<float> expected = {0, 2, 4, 6, 8, 10, 10, 10};
    std::string got;
    for (float v : g_Values)
        got += std::to_string(v) + " ";
    ASSERT_EQ(g_Values.size(), expected.size()) << got;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(g_Values[i], expected[i], 1e-4) << i;
}

TEST_F(TweenCoroutineRunnerTest, ZeroDurationInactiveHostSecondBeginAndNoHost)
{
    Ref<TweenCoroutineRunner<ColorTween>> runner = scriptrt::Make<TweenCoroutineRunner<ColorTween>>();
    Ref<TweenHost> host = Host();
    runner->Bind(host);
    runner->Begin(MakeColorTween(Color(0, 0, 0, 1), Color(1, 1, 1, 1), ColorTweenChannels::AllChannels, 0));
    ASSERT_EQ(g_Colors.size(), 1u) << "applied before Begin returns";
    EXPECT_EQ(g_Colors[0].r, 1);

    g_Colors.clear();
    runner->Begin(MakeColorTween(Color(0, 0, 0, 1), Color(1, 0, 0, 1), ColorTweenChannels::AllChannels, 1));
    runner->Begin(MakeColorTween(Color(0, 0, 0, 1), Color(0, 0, 1, 1), ColorTweenChannels::AllChannels, 1));
    g_Colors.clear();
    world.Run(0.1, 0.02);
    ASSERT_FALSE(g_Colors.empty());
    for (const Color& c : g_Colors)
        EXPECT_EQ(c.r, 0) << "only the second tween runs";

    runner->Cancel();
    host->get_gameObject()->SetActive(false);
    g_Colors.clear();
    runner->Begin(MakeColorTween(Color(0, 0, 0, 1), Color(0, 1, 0, 1), ColorTweenChannels::AllChannels, 5));
    ASSERT_EQ(g_Colors.size(), 1u) << "no coroutine on an inactive object: the end value at once";
    EXPECT_EQ(g_Colors[0].g, 1);
    EXPECT_FALSE(runner->get_isRunning());

    Ref<TweenCoroutineRunner<ColorTween>> unbound = scriptrt::Make<TweenCoroutineRunner<ColorTween>>();
    LogRecorder log;
    g_Colors.clear();
    unbound->Begin(MakeColorTween(Color(0, 0, 0, 1), Color(0, 1, 0, 1), ColorTweenChannels::AllChannels, 0));
    EXPECT_EQ(log.Count("without a live host"), 1u);
    EXPECT_TRUE(g_Colors.empty());
}
} // namespace
} // namespace UITests
