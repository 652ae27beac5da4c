// Coroutines of script behaviours: when each kind of wait resumes on the virtual clock, handles,
// failures, stopping, and chains of coroutines that resume each other.
#include "Runtime/Scripting/Coroutine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "ScriptAPI/WaitForUnscaledSeconds.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Class.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
using Trace = std::vector<std::string>;
using BehaviourTest::Runner;

ScriptingObjectPtr BoxFloat(float value)
{
    return ScriptingValueBox(scriptrt::Core().single, &value);
}

Runner& RunnerOf(CodeBehaviour& behaviour)
{
    return *reinterpret_cast<Runner*>(behaviour.GetInstance());
}

// How many frames of `step` seconds until `entry` is traced (the trace is consumed).
int FramesUntil(BehaviourWorld& world, const std::function<void()>& frame, const std::string& entry, int limit)
{
    for (int frames = 1; frames <= limit; ++frames)
    {
        frame();
        for (const std::string& each : BehaviourTest::Trace())
            if (each == entry)
                return frames;
    }
    return -1;
}
} // namespace

class Coroutines : public BehaviourWorld
{
protected:
    void SetUp() override
    {
        BehaviourWorld::SetUp();
        ship = &MakeGameObject("Ship");
        behaviour = AddScript(*ship, Runner::Class());
        ASSERT_NE(behaviour, nullptr);
        TakeTrace();
    }
    void TearDown() override
    {
        Runner::s_Handle = nullptr;
        Runner::s_Wait = nullptr;
        BehaviourTest::Gate::s_Open = false;
        BehaviourTest::Gate::s_Polls = 0;
        BehaviourWorld::TearDown();
    }
    Coroutine* Start(const char* name, ScriptingObjectPtr argument = nullptr)
    {
        return StartCoroutineByName(*behaviour, name, argument);
    }

    GameObject* ship = nullptr;
    CodeBehaviour* behaviour = nullptr;
};

TEST_F(Coroutines, YieldNullResumesOnceInTheNextFramesUpdatePass)
{
    ASSERT_NE(Start("OneTick"), nullptr);
    EXPECT_EQ(TakeTrace(), Trace{"one:start"});
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{"one:done"});
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{});
}

TEST_F(Coroutines, WaitForSecondsFollowsTheScaledGameTime)
{
    struct Case
    {
        float timeScale;
        int frames; // of 0.1 s until 0.5 s of game time have passed
    };
    const Case cases[] = {{1.0f, 5}, {0.5f, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.timeScale);
        time->SetTimeScale(c.timeScale);
        ASSERT_NE(Start("Wait", BoxFloat(0.5f)), nullptr);
        TakeTrace();
        EXPECT_EQ(FramesUntil(
                      *this, [&] { Frame(0.1); }, "wait:done", 40),
                  c.frames);
        TakeTrace();
    }
    time->SetTimeScale(1.0f);
}

TEST_F(Coroutines, ANaNDelayIsReportedAndWaitsForever)
{
    LogRecorder log;
    ASSERT_NE(Start("Wait", BoxFloat(std::nanf(""))), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError,
                        "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."),
              1u);
    EXPECT_EQ(FramesUntil(
                  *this, [&] { Frame(1.0); }, "wait:done", 20),
              -1);
}

TEST_F(Coroutines, WaitForUnscaledSecondsIgnoresTheTimeScale)
{
    const float scales[] = {1.0f, 0.5f, 0.0f};
    for (float scale : scales)
    {
        SCOPED_TRACE(scale);
        time->SetTimeScale(scale);
        // 0.45 s of real time: the fifth frame of 0.1 s reaches it at every scale.
        ASSERT_NE(Start("WaitUnscaled", BoxFloat(0.45f)), nullptr);
        EXPECT_EQ(TakeTrace(), Trace{"unscaled:start"});
        EXPECT_EQ(FramesUntil(
                      *this, [&] { Frame(0.1); }, "unscaled:done", 40),
                  5);
        TakeTrace();
        EXPECT_FALSE(behaviour->HasCoroutines());
    }
    time->SetTimeScale(1.0f);
}

TEST_F(Coroutines, AnUnscaledWaitMadeLongBeforeTheYieldResumesInTheNextFrame)
{
    Runner::s_Wait = QuellinEngine::WaitForUnscaledSeconds::New(0.5f);
    Frame(1.0);
    ASSERT_NE(Start("WaitMade"), nullptr); // its end time has passed, yet nothing resumes in this frame
    EXPECT_EQ(TakeTrace(), Trace{});
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{"made:done"});
}

TEST_F(Coroutines, ACustomWaitConditionIsAskedOncePerFrameUntilItLetsGo)
{
    using BehaviourTest::Gate;
    ASSERT_NE(Start("WaitGate"), nullptr);
    EXPECT_EQ(Gate::s_Polls, 1);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Gate::s_Polls, 4);
    EXPECT_EQ(TakeTrace(), Trace{});
    Gate::s_Open = true;
    Frame(); // the condition's last step resumes the waiter within the same pass
    EXPECT_EQ(TakeTrace(), Trace{"gate:done"});
    EXPECT_EQ(Gate::s_Polls, 5);
    Frame();
    EXPECT_EQ(Gate::s_Polls, 5);
    EXPECT_FALSE(behaviour->HasCoroutines());
}

TEST_F(Coroutines, WaitForEndOfFrameResumesAfterTheFramePasses)
{
    ASSERT_NE(Start("WaitEndOfFrame"), nullptr);
    TakeTrace();
    Frame();
    if (IsPlayerRendering())
        EXPECT_EQ(TakeTrace(), Trace{"eof:done"});
    else
        EXPECT_EQ(TakeTrace(), Trace{}); // batch mode has no end-of-frame pass
}

TEST_F(Coroutines, HandlesAndTheirWaiters)
{
    // A finished handle resumes its waiter within the same step.
    Runner::s_Handle = RunnerOf(*behaviour).StartOneTick();
    ASSERT_NE(Runner::s_Handle.object(), nullptr);
    Frame();
    EXPECT_EQ(TakeTrace(), (Trace{"one:start", "one:done"}));
    // It ends in its first step, so there is no coroutine to return.
    EXPECT_EQ(Start("Await", ScriptingStringNew("late")), nullptr);
    EXPECT_EQ(TakeTrace(), Trace{"await:late:done"});

    // A running one: the first waiter resumes when it ends, the second never.
    Runner::s_Handle = RunnerOf(*behaviour).StartOneTick();
    TakeTrace();
    LogRecorder log;
    ASSERT_NE(Start("Await", ScriptingStringNew("first")), nullptr);
    EXPECT_EQ(Start("Await", ScriptingStringNew("second")), nullptr); // nothing will continue it
    EXPECT_EQ(log.Count(kLogTypeLog, "Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                     "coroutine can wait for another coroutine!"),
              1u);
    Frame();
    EXPECT_EQ(TakeTrace(), (Trace{"one:done", "await:first:done"}));
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{});
}

TEST_F(Coroutines, AnExceptionInMoveNextEndsTheCoroutine)
{
    GameObject& other = MakeGameObject("Target");
    CodeBehaviour* target = AddScript(other, BehaviourTest::Target::Class());
    TakeTrace();
    ASSERT_NE(StartCoroutineByName(*target, "Explode", nullptr), nullptr);
    EXPECT_EQ(TakeTrace(), Trace{"explode:0"});
    LogRecorder log;
    Frame();
    Frame();
    EXPECT_EQ(log.Count(kLogTypeException, "coroutine failed"), 1u);
    EXPECT_EQ(TakeTrace(), Trace{});
    EXPECT_FALSE(target->HasCoroutines());
}

TEST_F(Coroutines, DeactivationStopsThemDisablingDoesNot)
{
    ASSERT_NE(Start("OneTick"), nullptr);
    behaviour->SetEnabled(false);
    Frame();
    EXPECT_EQ(TakeTrace(), (Trace{"one:start", "one:done"}));

    ASSERT_NE(Start("Wait", BoxFloat(0.05f)), nullptr);
    ship->SetActive(false);
    EXPECT_FALSE(behaviour->HasCoroutines());
    ship->SetActive(true);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(TakeTrace(), Trace{"wait:start"});
}

TEST_F(Coroutines, StartingByNameOnAnInactiveObjectOrWithoutEnumerator)
{
    LogRecorder log;
    ship->SetActive(false);
    EXPECT_EQ(Start("OneTick"), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Coroutine 'OneTick' couldn't be started because the the game object 'Ship' is "
                                       "inactive!"),
              1u);
    ship->SetActive(true);
    EXPECT_EQ(Start("Missing"), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Coroutine 'Missing' couldn't be started!"), 1u);
    EXPECT_EQ(Start("StartTicksByName"), nullptr); // runs once, returns no enumerator
    EXPECT_EQ(TakeTrace(), Trace{"one:start"});    // and started OneTick through the script API
}

TEST_F(Coroutines, DestroyingTheBehaviourWithEveryKindOfWaitFreesThem)
{
    const int32_t before = GetLiveCoroutineCount();
    int32_t depth = 50;
    Runner::s_Handle = RunnerOf(*behaviour).StartOneTick();                                // a delayed call
    ASSERT_NE(Start("Await", ScriptingStringNew("x")), nullptr);                           // waits on the handle
    ASSERT_NE(Start("Wait", BoxFloat(10.0f)), nullptr);                                    // a timed delayed call
    ASSERT_NE(Start("Chain", ScriptingValueBox(scriptrt::Core().int32, &depth)), nullptr); // nested
    DestroyObjectChecked(ship, false);
    Frame();
    Frame();
    EXPECT_EQ(TakeTrace(), (Trace{"one:start", "wait:start"}));
    // Only the record the managed handle still holds is left.
    EXPECT_LE(GetLiveCoroutineCount(), before + 1);
    Runner::s_Handle = nullptr;
}

// Nested enumerators resume each other at once only to a bounded depth; the rest waits for the
// next frame, so a chain of any length neither exhausts the stack nor loses a resume.
TEST_F(Coroutines, ADeepChainCompletesWithoutExhaustingTheStack)
{
    int32_t depth = 10000;
    ASSERT_NE(Start("Chain", ScriptingValueBox(scriptrt::Core().int32, &depth)), nullptr);
    int frames = 0;
    bool bottom = false;
    bool top = false;
    while (!top && frames < 5000)
    {
        for (const std::string& each : TakeTrace())
        {
            bottom |= each == "chain:bottom";
            top |= each == "chain:top";
        }
        if (!top)
        {
            Frame();
            ++frames;
        }
    }
    EXPECT_TRUE(bottom);
    EXPECT_TRUE(top);
    EXPECT_FALSE(behaviour->HasCoroutines());
}

namespace
{
// Garbage enough to reuse whatever memory a collection freed.
__attribute__((noinline)) void Churn()
{
    for (int i = 0; i < 20000; ++i)
        System::String::FromUTF8("churn");
}
} // namespace

// Nothing but the coroutine records refers to their enumerators (and to the wait condition a
// nested one steps): full collections in between must leave every wait intact.
TEST_F(Coroutines, WaitingEnumeratorsSurviveCollections)
{
    using BehaviourTest::Gate;
    ASSERT_NE(Start("OneTick"), nullptr);
    ASSERT_NE(Start("Wait", BoxFloat(0.05f)), nullptr);
    ASSERT_NE(Start("WaitGate"), nullptr);
    TakeTrace();
    for (int i = 0; i < 3; ++i)
    {
        Churn();
        scriptrt::GCCollect();
        scriptrt::RunPendingFinalizers();
    }
    Gate::s_Open = true;
    Trace all;
    for (int i = 0; i < 5; ++i)
    {
        Frame();
        for (const std::string& entry : TakeTrace())
            all.push_back(entry);
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (Trace{"gate:done", "one:done", "wait:done"}));
    EXPECT_FALSE(behaviour->HasCoroutines());
}

namespace
{
__attribute__((noinline)) void StartAndDropHandles(CodeBehaviour& behaviour, int count)
{
    for (int i = 0; i < count; ++i)
        RunnerOf(behaviour).StartOneTick();
}
} // namespace

TEST_F(Coroutines, ACollectedHandleReleasesItsRecord)
{
    for (int i = 0; i < 3; ++i)
    {
        scriptrt::GCCollect();
        scriptrt::RunPendingFinalizers();
    }
    const int32_t before = GetLiveCoroutineCount();
    StartAndDropHandles(*behaviour, 20);
    EXPECT_EQ(GetLiveCoroutineCount(), before + 20);
    Frame(); // they finish; only their handles hold the records now
    EXPECT_EQ(GetLiveCoroutineCount(), before + 20);
    for (int i = 0; i < 3; ++i)
    {
        scriptrt::GCCollect();
        scriptrt::RunPendingFinalizers();
    }
    // The collector scans conservatively: a stray word may keep a handle or two alive.
    EXPECT_LE(GetLiveCoroutineCount(), before + 2);
}
