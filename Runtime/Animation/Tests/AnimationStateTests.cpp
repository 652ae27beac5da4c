// AnimationState: the wrapped-time function, fades, the automatic stop of clips that end, and
// event firing across loop and ping-pong boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Tests/AnimationFixture.h"

namespace
{
// Records the events the scripting hook receives, as "function@time".
struct EventRecorder
{
    EventRecorder()
    {
        hooks.sendEvent = &Record;
        SetAnimationScriptingHooks(&hooks);
        Log().clear();
    }
    ~EventRecorder() { SetAnimationScriptingHooks(nullptr); }
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
    static void Record(AnimationEvent& event, Component&)
    {
        Log().push_back(std::string(event.functionName.c_str()) + "@" + std::to_string(event.time).substr(0, 3));
        if (OnEvent() != nullptr)
            OnEvent()(event);
    }
    static void (*&OnEvent())(AnimationEvent&)
    {
        static void (*callback)(AnimationEvent&) = nullptr;
        return callback;
    }
    AnimationScriptingHooks hooks;
};

AnimationEvent Event(float time, const char* name)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = name;
    return event;
}
} // namespace

TEST(AnimationState, WrapTimeTable)
{
    const struct
    {
        int32_t mode;
        float time, wrapped;
    } cases[] = {
        {kWrapLoop, 5.0f, 1.0f},      {kWrapLoop, -0.5f, 1.5f},
        {kWrapPingPong, 3.0f, 1.0f},  {kWrapPingPong, 5.0f, 1.0f},
        {kWrapClamp, 5.0f, 2.0f},     {kWrapClamp, -1.0f, 0.0f},
        {kWrapClampHold, 5.0f, 2.0f}, {kWrapClampHold, -1.0f, 0.0f},
        {kWrapDefault, 5.0f, 5.0f},   {3, 5.0f, 5.0f},
        {kWrapLoop, 1.5f, 1.5f},      {kWrapPingPong, 1.5f, 1.5f},
        {kWrapClamp, 1.5f, 1.5f},     {kWrapDefault, 1.5f, 1.5f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(WrapTime(0.0f, 2.0f, c.mode, c.time), c.wrapped) << c.mode << " " << c.time;
}

TEST(AnimationState, FadesKeepTheFasterSpeedTowardTheSameTarget)
{
    AnimationState state;
    state.Init("s", nullptr, kWrapLoop, false, 0.0);
    state.SetWeight(0.5f);
    state.SetupFade(false, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 100000.0f) << "toward the current weight";
    state.SetWeight(1.0f);
    state.SetupFade(false, 0.0f, 0.25f);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), -4.0f);
    state.SetupFade(false, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), -4.0f) << "the running faster fade stays";
    state.SetupFade(false, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), -1.0f) << "a new target replaces it";
    state.SetupFade(false, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), -100000.0f);
}

TEST(AnimationState, ClampStopsAtItsEndAndSavesTheStopTime)
{
    AnimationFixture f;
    AnimationClip& clip = f.Clip("c", kWrapClamp);
    AddLinearFloat(clip, "", 1, "m_IsActive", 0.0f, 1.0f, 2.0f, 1.0f);
    Loaded(clip);
    AnimationState state;
    state.Init("c", &clip, kWrapClamp, false, 0.0);
    state.SetFlag(AnimationState::kEnabled, true);
    state.SetWeight(1.0f);
    EXPECT_FALSE(state.UpdateTime(1.5, nullptr));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.5f);
    EXPECT_TRUE(state.UpdateTime(2.2, nullptr)) << "stops in the update that passes the stop time";
    EXPECT_FLOAT_EQ(state.GetSavedWrappedTime(), 2.0f);
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_EQ(state.GetTime(), 0.0) << "Stop rewinds";
}

TEST(AnimationState, FadeOutBeginsBeforeTheStopTime)
{
    AnimationFixture f;
    AnimationClip& clip = f.Clip("c");
    AddLinearFloat(clip, "", 1, "m_IsActive", 0.0f, 1.0f, 2.0f, 1.0f);
    Loaded(clip);
    AnimationState state;
    state.Init("c", &clip, kWrapDefault, false, 0.0);
    state.SetFlag(AnimationState::kEnabled, true);
    state.SetWeight(1.0f);
    state.SetAutoFadeOutLength(0.5f);
    EXPECT_FALSE(state.UpdateTime(1.4, nullptr));
    EXPECT_FLOAT_EQ(state.GetWeight(), 1.0f);
    EXPECT_FALSE(state.UpdateTime(1.6, nullptr));
    // 0.1 past the start of the fade and the frame's 0.2 at -2 per second.
    EXPECT_NEAR(state.GetWeight(), 1.0f - 2.0f * 0.1f - 2.0f * 0.2f, 1e-4f);
    EXPECT_TRUE(state.HasFlag(AnimationState::kAutoFadeOutStarted));
    bool stopped = false;
    for (double t = 1.7; t < 2.5 && !stopped; t += 0.1)
        stopped = state.UpdateTime(t, nullptr);
    EXPECT_TRUE(stopped);
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.0f);
}

TEST(AnimationState, ZeroDeltaAdvancesNeitherTimeNorEventsButFades)
{
    AnimationFixture f;
    EventRecorder events;
    AnimationClip& clip = f.Clip("c");
    AddLinearFloat(clip, "", 1, "m_IsActive", 0.0f, 1.0f, 2.0f, 1.0f);
    clip.AddEvent(Event(0.0f, "Start"));
    Animation& animation = f.Component({&clip});
    AnimationState& state = *animation.GetState(&clip);
    state.SetFlag(AnimationState::kEnabled, true);
    state.SetupFade(false, 1.0f, 1.0f);
    state.SetPlaybackSpeed(0.0f);
    state.UpdateTime(0.5, &animation);
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_TRUE(EventRecorder::Log().empty());
    EXPECT_NEAR(state.GetWeight(), 0.5f, 1e-5f);
}

TEST(AnimationState, LoopFiresEachEventOncePerLoop)
{
    AnimationFixture f;
    EventRecorder events;
    AnimationClip& clip = f.Clip("c", kWrapLoop);
    AddLinearFloat(clip, "", 1, "m_IsActive", 0.0f, 1.0f, 1.0f, 1.0f);
    clip.AddEvent(Event(0.0f, "A"));
    clip.AddEvent(Event(0.5f, "B"));
    Animation& animation = f.Component({&clip});
    AnimationState& state = *animation.GetState(&clip);
    state.SetFlag(AnimationState::kEnabled, true);
    for (double t = 0.2; t < 2.3; t += 0.2)
        state.UpdateTime(t, &animation);
    // Time runs 0 → 2.2: A at 0, B at 0.5, A at 1 (wrapping), B at 1.5, A at 2.
    EXPECT_EQ(EventRecorder::Log(), (std::vector<std::string>{"A@0.0", "B@0.5", "A@0.0", "B@0.5", "A@0.0"}));
}

TEST(AnimationState, PingPongFiresAnEventAtTheBounceOnce)
{
    AnimationFixture f;
    EventRecorder events;
    AnimationClip& clip = f.Clip("c", kWrapPingPong);
    AddLinearFloat(clip, "", 1, "m_IsActive", 0.0f, 1.0f, 1.0f, 1.0f);
    clip.AddEvent(Event(0.5f, "Mid"));
    clip.AddEvent(Event(1.0f, "End"));
    Animation& animation = f.Component({&clip});
    AnimationState& state = *animation.GetState(&clip);
    state.SetFlag(AnimationState::kEnabled, true);
    for (double t = 0.3; t < 1.85; t += 0.3)
        state.UpdateTime(t, &animation);
    // 0 → 1 (Mid, End), then back 1 → 0.2 (Mid again); End only once at the bounce.
    EXPECT_EQ(EventRecorder::Log(), (std::vector<std::string>{"Mid@0.5", "End@1.0", "Mid@0.5"}));
    EXPECT_NEAR(state.GetWrappedTime(), 0.2f, 1e-4f);
}

TEST(AnimationState, TimeSetFromOutsideFindsTheNextEventAgain)
{
    AnimationFixture f;
    EventRecorder events;
    AnimationClip& clip = f.Clip("c", kWrapClampHold);
    AddLinearFloat(clip, "", 1, "m_IsActive", 0.0f, 1.0f, 3.0f, 1.0f);
    for (float t : {0.5f, 1.5f, 2.5f})
        clip.AddEvent(Event(t, "E"));
    Animation& animation = f.Component({&clip});
    AnimationState& state = *animation.GetState(&clip);
    state.SetFlag(AnimationState::kEnabled, true);
    state.UpdateTime(0.1, &animation);
    state.SetTime(1.2);
    state.SetLastGlobalTime(1.2);
    state.UpdateTime(1.6, &animation);
    EXPECT_EQ(EventRecorder::Log(), (std::vector<std::string>{"E@1.5"}));
}

// A handler that turns the state around at an event: firing stops, and the state continues from
// the event backwards.
TEST(AnimationState, AHandlerThatReversesTheStateStopsTheFiring)
{
    AnimationFixture f;
    EventRecorder events;
    AnimationClip& clip = f.Clip("c", kWrapClampHold);
    AddLinearFloat(clip, "", 1, "m_IsActive", 0.0f, 1.0f, 3.0f, 1.0f);
    clip.AddEvent(Event(1.0f, "Turn"));
    clip.AddEvent(Event(1.2f, "Later"));
    Animation& animation = f.Component({&clip});
    static AnimationState* s_State;
    AnimationState& state = *animation.GetState(&clip);
    s_State = &state;
    EventRecorder::OnEvent() = [](AnimationEvent&) {
        s_State->SetPlaybackSpeed(-1.0f);
        s_State->SetFlag(AnimationState::kTimeSet, true);
    };
    state.SetFlag(AnimationState::kEnabled, true);
    state.UpdateTime(0.5, &animation);
    state.UpdateTime(1.5, &animation);
    EventRecorder::OnEvent() = nullptr;
    EXPECT_EQ(EventRecorder::Log(), (std::vector<std::string>{"Turn@1.0"}));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.0f);
    EXPECT_NEAR(state.GetTime(), 1.0, 1e-6);
}
