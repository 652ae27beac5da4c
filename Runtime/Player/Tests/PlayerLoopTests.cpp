#include "Runtime/Player/PlayerLoop.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Assets/Misc/BackgroundJobQueue.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Player/Application.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/ScreenManagerIPhone.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
std::vector<int> s_Trace;

template<int kIndex>
void Record()
{
    s_Trace.push_back(kIndex);
}

template<int... kIndices>
constexpr PlayerLoopCallback* const kRecorders[] = {&Record<kIndices>...};

template<int... kIndices>
const PlayerLoopCallback* const* MakeRecorders(std::integer_sequence<int, kIndices...>)
{
    return kRecorders<kIndices...>;
}

const PlayerLoopCallback* const* Recorders()
{
    return MakeRecorders(std::make_integer_sequence<int, kPlayerLoopEntryCount>());
}

bool s_WorldPlaying = true;
bool WorldPlaying()
{
    return s_WorldPlaying;
}

// Saves the table and the frame state, and gives them back after the test.
class PlayerLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < kPlayerLoopEntryCount; ++i)
            m_Saved[i] = PlayerLoopCallbacks[i];
        s_Trace.clear();
        s_WorldPlaying = true;
        SetWorldPlayingFunction(&WorldPlaying);
    }
    void TearDown() override
    {
        for (int i = 0; i < kPlayerLoopEntryCount; ++i)
            PlayerLoopCallbacks[i] = m_Saved[i];
        SetWorldPlayingFunction(nullptr);
        ResetPlayerFrameState();
    }

    static void FillWithRecorders()
    {
        for (int i = 0; i < kPlayerLoopEntryCount; ++i)
            PlayerLoopCallbacks[i] = Recorders()[i];
    }

    PlayerLoopCallback* m_Saved[kPlayerLoopEntryCount];
};

std::vector<int> Range(int first, int last)
{
    std::vector<int> out;
    for (int i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

void Append(std::vector<int>& to, const std::vector<int>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// The player's phase 98, kept while the recorders fill the rest: it calls 86.
PlayerLoopCallback* s_PostPresent = nullptr;
void RecordAndPostPresent()
{
    s_Trace.push_back(98);
    s_PostPresent();
}

TEST_F(PlayerLoopTest, RunsEveryEntryInTheFixedOrderWithZeroOneAndThreeFixedSteps)
{
    TimeRig rig;
    rig.time->SetFixedDeltaTime(0.25f);
    rig.time->SetMaximumDeltaTime(10.0f);
    rig.Prime(); // frame time 0.02, fixed time 0
    InstallPlayerLoopCallbacks();
    s_PostPresent = PlayerLoopCallbacks[98];
    FillWithRecorders();
    PlayerLoopCallbacks[98] = &RecordAndPostPresent;

    for (int steps : {0, 1, 3})
    {
        // The frame update itself is a recorder here: the test moves time.
        const double clock[] = {0.125, 0.25, 1.0};
        rig.clock.advanceTo(plat::Clock::secondsToTicks(clock[steps == 0 ? 0 : steps == 1 ? 1 : 2]));
        rig.time->Update();
        s_Trace.clear();
        PlayerLoop();

        std::vector<int> expected = {0, 1, 3, 2};
        Append(expected, Range(4, 30));
        for (int step = 0; step < steps; ++step)
            Append(expected, Range(31, 41));
        Append(expected, Range(42, 62));
        Append(expected, {66, 67, 63, 64, 65});
        Append(expected, Range(68, 85));
        Append(expected, {98, 86});
        Append(expected, Range(87, 97));
        EXPECT_EQ(s_Trace, expected) << steps << " fixed steps";
    }
}

// ---- The installed phases and their conditions ---------------------------------------------------

int32_t CountCall(Object*, void* userData)
{
    ++*static_cast<int*>(userData);
    return 0;
}

struct PhaseWorld
{
    PhaseWorld()
    {
        calls = static_cast<DelayedCallManager*>(
            Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
        probe = static_cast<LoopProbe*>(Object::Produce(TypeOf<LoopProbe>(), 0, kMemBaseObject, kCreateObjectDefault));
        probe->AddToManager();
    }
    ~PhaseWorld()
    {
        probe->RemoveFromManager();
        Object::Destroy(probe);
        Object::Destroy(calls);
    }
    // One repeating call per pass mode, counting its runs.
    void QueueCounters()
    {
        const uint32_t modes[] = {DelayedCallManager::kRunStartupFrame, DelayedCallManager::kRunFixedFrameRate,
                                  DelayedCallManager::kRunDynamicFrameRate, DelayedCallManager::kEndOfFrame};
        for (int i = 0; i < 4; ++i)
            calls->CallDelayed(&CountCall, probe->GetInstanceID(), &counts[i], nullptr, modes[i], 0.0f, -1.0f);
    }

    DelayedCallManager* calls;
    LoopProbe* probe;
    int counts[4] = {}; // start-up pass, fixed pass, frame passes, end of frame
};

// Which installed phases did their work in one frame with one fixed step.
std::string RunOneFrame(TimeRig& rig, PhaseWorld& world, bool playing, bool rendering, bool batchmode)
{
    s_WorldPlaying = playing;
    SetPlayerRendering(rendering);
    SetBatchmode(batchmode);
    world.probe->events.clear();
    for (int& count : world.counts)
        count = 0;
    rig.clock.advanceBy(plat::Clock::secondsToTicks(0.02));
    PlayerLoop();
    std::string done;
    for (const std::string& event : world.probe->events)
        done += event + " ";
    done += "start:" + std::to_string(world.counts[0]) + " fixed:" + std::to_string(world.counts[1]) +
            " frame:" + std::to_string(world.counts[2]) + " end:" + std::to_string(world.counts[3]);
    return done;
}

TEST_F(PlayerLoopTest, InstalledPhasesHonourTheirConditions)
{
    ClearPlayerLoopCallbacks();
    InstallPlayerLoopCallbacks();
    TimeRig rig;
    rig.Prime();
    PhaseWorld world;
    world.QueueCounters();
    PlayerLoop(); // settles the fixed time on the 0.02 grid: one step per 0.02 s frame from here

    struct Case
    {
        bool playing, rendering, batchmode;
        const char* expected; // 34 fixed, 49 update, 61 late; delayed calls 26, 41, 51 + 67, 82
    };
    const Case cases[] = {
        {true, true, false, "fixed update late start:1 fixed:1 frame:2 end:1"},
        {false, true, false, "update late start:1 fixed:0 frame:2 end:1"},
        {true, false, false, "fixed update late start:1 fixed:1 frame:2 end:0"},
        {true, true, true, "fixed update late start:1 fixed:1 frame:2 end:1"},
        {false, false, true, "update late start:1 fixed:0 frame:2 end:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunOneFrame(rig, world, c.playing, c.rendering, c.batchmode), c.expected)
            << "playing " << c.playing << ", rendering " << c.rendering << ", batch " << c.batchmode;
}

int s_Hooks86 = 0;
void Count86()
{
    ++s_Hooks86;
}
std::vector<int> s_Hooks;
template<int kIndex>
void RecordHook()
{
    s_Hooks.push_back(kIndex);
}

TEST_F(PlayerLoopTest, HookPhasesCallTheirHooksAndPhase86OnlyWhileRendering)
{
    ClearPlayerLoopCallbacks();
    InstallPlayerLoopCallbacks();
    PlayerLoopCallbacks[86] = &Count86;
    PlayerLoopCallbacks[99] = &RecordHook<99>;
    PlayerLoopCallbacks[100] = &RecordHook<100>;
    PlayerLoopCallbacks[101] = &RecordHook<101>;
    PlayerLoopCallbacks[102] = &RecordHook<102>;
    PlayerLoopCallbacks[105] = &RecordHook<105>;
    PlayerLoopCallbacks[106] = &RecordHook<106>;
    PlayerLoopCallbacks[103] = &RecordHook<103>; // called by the render code only
    s_Hooks86 = 0;
    s_Hooks.clear();
    PlayerLoop();
    EXPECT_EQ(s_Hooks, (std::vector<int>{105, 99, 100, 102, 101, 106}));
    EXPECT_EQ(s_Hooks86, 1);

    SetPlayerRendering(false);
    s_Hooks.clear();
    PlayerLoop();
    EXPECT_EQ(s_Hooks, (std::vector<int>{105, 99, 100, 102, 101}));
    EXPECT_EQ(s_Hooks86, 1);
}

TEST_F(PlayerLoopTest, WithoutATimeManagerNoFixedStepRunsAndTimeUpdateDoesNothing)
{
    ASSERT_EQ(GetTimeManager(), nullptr);
    InstallPlayerLoopCallbacks();
    PlayerLoopCallback* timeUpdate = PlayerLoopCallbacks[0];
    FillWithRecorders();
    PlayerLoopCallbacks[0] = timeUpdate;
    PlayerLoop();
    for (int index : s_Trace)
        EXPECT_FALSE(index >= 31 && index <= 41) << index;
    EXPECT_EQ(s_Trace.size(), 99u - 1 - 11 - 1); // not 0 (installed), 31-41, 98 runs 86
}

void Nested()
{
    s_Trace.push_back(-1);
    PlayerLoop();
}

void Throwing()
{
    throw std::runtime_error("phase failed");
}

TEST_F(PlayerLoopTest, ARecursiveCallLogsOnceAndRunsNothing)
{
    FillWithRecorders();
    PlayerLoopCallbacks[50] = &Nested;
    LogRecorder log;
    PlayerLoop();
    EXPECT_EQ(log.Count(kLogTypeError, "the PlayerLoop internal function has been called recursively"), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
    // The nested call ran nothing; the outer frame went on to its end.
    const auto nested = std::find(s_Trace.begin(), s_Trace.end(), -1);
    ASSERT_NE(nested, s_Trace.end());
    EXPECT_EQ(*(nested - 1), 49);
    EXPECT_EQ(*(nested + 1), 51);
    EXPECT_EQ(s_Trace.back(), 97);
}

TEST_F(PlayerLoopTest, AThrowingPhaseLeavesTheGuardCleared)
{
    FillWithRecorders();
    PlayerLoopCallbacks[20] = &Throwing;
    EXPECT_THROW(PlayerLoop(), std::runtime_error);
    PlayerLoopCallbacks[20] = Recorders()[20];
    s_Trace.clear();
    LogRecorder log;
    PlayerLoop();
    EXPECT_EQ(log.lines.size(), 0u);
    EXPECT_EQ(s_Trace.back(), 97);
}

void ClearLater()
{
    s_Trace.push_back(10);
    PlayerLoopCallbacks[60] = nullptr;
}

TEST_F(PlayerLoopTest, ClearedEntriesAreNotCalled)
{
    FillWithRecorders();
    PlayerLoopCallbacks[10] = &ClearLater;
    PlayerLoop();
    EXPECT_EQ(std::count(s_Trace.begin(), s_Trace.end(), 60), 0);
    EXPECT_EQ(std::count(s_Trace.begin(), s_Trace.end(), 59), 1);

    // A module clearing its positions between frames: none of them run from the next frame on.
    PlayerLoopCallbacks[10] = Recorders()[10];
    for (int index : {33, 65, 76})
        PlayerLoopCallbacks[index] = nullptr;
    s_Trace.clear();
    PlayerLoop();
    for (int index : {33, 65, 76, 60})
        EXPECT_EQ(std::count(s_Trace.begin(), s_Trace.end(), index), 0) << index;
}

TEST_F(PlayerLoopTest, FrameStateStartsAsTheLoopExpects)
{
    ResetPlayerFrameState();
    EXPECT_TRUE(IsPlayerRendering());
    EXPECT_EQ(GetTargetFrameRate(), -1);
    EXPECT_EQ(GetPlayerPauseState(), 0);

    const char* const withBatch[] = {"player", "-batchmode"};
    SetupCommandLine(2, withBatch);
    InstallPlayerLoopCallbacks();
    EXPECT_TRUE(IsBatchmode());
    SetBatchmode(false);
    EXPECT_FALSE(IsBatchmode());
    const char* const plain[] = {"player"};
    SetupCommandLine(1, plain);
    InstallPlayerLoopCallbacks();
    EXPECT_FALSE(IsBatchmode());

    // The world-playing flag is captured at the start of the frame.
    PlayerLoopCallbacks[5] = [] { s_WorldPlaying = !s_WorldPlaying; };
    PlayerLoopCallbacks[6] = [] { s_Trace.push_back(IsWorldPlayingThisFrame() ? 1 : 0); };
    s_WorldPlaying = true;
    PlayerLoop();
    EXPECT_EQ(s_Trace, (std::vector<int>{1}));
}

TEST(Application, SetTargetFrameRateStoresAndTellsTheShell)
{
    ResetPlayerFrameState();
    EXPECT_EQ(GetTargetFrameRate(), -1);
    ShellFakeRecorder().reset();
    // Without a shell link the rate is only stored.
    Application::SetTargetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    EXPECT_EQ(ShellFakeRecorder().trace(), "");
    ApplicationShellLink link;
    link.framerateChanged = &ShellFramerateChangeCallback;
    Application::SetShellLink(link);
    Application::SetTargetFrameRate(45);
    EXPECT_EQ(GetTargetFrameRate(), 45);
    EXPECT_EQ(ShellFakeRecorder().trace(), "ShellFramerateChangeCallback(45)\n");
    Application::SetShellLink(ApplicationShellLink());
    ResetPlayerFrameState();
}
} // namespace

namespace
{
TEST_F(PlayerLoopTest, EachFrameRunsTheBackgroundQueuesMainThreadCallbacksOnce)
{
    ClearPlayerLoopCallbacks();
    InstallPlayerLoopCallbacks();
    static int calls = 0;
    calls = 0;
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    queue.Start(false);
    queue.QueueMainThreadCallback([](void*) { ++calls; }, nullptr);
    PlayerLoop();
    EXPECT_EQ(calls, 1);
    PlayerLoop();
    EXPECT_EQ(calls, 1);
    DestroyBackgroundJobQueue();
}

TEST_F(PlayerLoopTest, InstallFillsThePlayersPhasesAndListsThePositionsStillEmpty)
{
    ClearPlayerLoopCallbacks();
    InstallPlayerLoopCallbacks();
    std::vector<int> filled;
    std::string empty;
    for (int index = 0; index < kPlayerLoopEntryCount; ++index)
    {
        if (PlayerLoopCallbacks[index] != nullptr)
            filled.push_back(index);
        else
            empty += (empty.empty() ? "" : " ") + std::to_string(index);
    }
    EXPECT_EQ(filled, (std::vector<int>{0,  1,  11, 12, 17, 18, 20, 23, 26, 28, 34, 41, 44, 46, 49, 51, 61,
                                        62, 64, 67, 75, 78, 79, 80, 82, 84, 87, 88, 89, 91, 94, 97, 98}));
    // For reading, not a target: the positions later modules and phases fill.
    std::printf("Player loop positions still empty: %s\n", empty.c_str());
    RecordProperty("EmptyPositions", empty);
}
} // namespace

// ---- The input and screen phases ------------------------------------------------------------------

namespace
{
// An input manager in the table and the platform's screen manager installed, over a time manager.
struct InputScreenWorld
{
    InputScreenWorld()
    {
        ClearPlayerLoopCallbacks();
        InstallPlayerLoopCallbacks();
        time.Prime();
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
        ResetShellScreenState();
        SetScreenManager(&screen);
    }
    ~InputScreenWorld()
    {
        SetScreenManager(nullptr);
        ResetShellScreenState();
        Object::Destroy(input);
    }
    void Frame()
    {
        time.Advance(0.1);
        PlayerLoop();
    }

    TimeRig time;
    InputManager* input = nullptr;
    ScreenManagerIPhone screen;
};

TEST_F(PlayerLoopTest, Phase12FocusesWhileThePointerIsOnTheScreenEdgesIncluded)
{
    InputScreenWorld world;
    world.screen.UpdateSystemScreen(640, 480, 3);
    const struct
    {
        float x, y;
        bool focused;
    } cases[] = {
        {0.0f, 0.0f, true},       {640.0f, 480.0f, true},  {320.0f, 240.0f, true},  {0.0f, 480.0f, true},
        {-0.01f, 10.0f, false},   {10.0f, -0.01f, false},  {640.01f, 10.0f, false}, {10.0f, 480.5f, false},
        {-1000.0f, -1.0f, false}, {700.0f, 100.0f, false},
    };
    for (const auto& c : cases)
    {
        world.input->SetMousePosition(Vector2f(c.x, c.y));
        world.Frame();
        EXPECT_EQ(world.screen.GetIsFocused(), c.focused) << c.x << ", " << c.y;
    }
    // Batch mode leaves the focus alone.
    SetBatchmode(true);
    world.input->SetMousePosition(Vector2f(10.0f, 10.0f));
    world.Frame();
    EXPECT_FALSE(world.screen.GetIsFocused());
}

TEST_F(PlayerLoopTest, Phase23UpdatesTheAxesOnlyWhileTheWorldPlays)
{
    InputScreenWorld world;
    world.input->SetKeyState(StringToKey("right"), true);
    s_WorldPlaying = false;
    world.Frame();
    world.Frame();
    EXPECT_EQ(world.input->GetAxis("Horizontal"), 0.0f);
    s_WorldPlaying = true;
    world.Frame();
    EXPECT_NEAR(world.input->GetAxis("Horizontal"), 0.3f, 1e-5f);
}

TEST_F(PlayerLoopTest, Phase88EndsTheInputFrameAndPhase87AppliesTheResolution)
{
    InputScreenWorld world;
    world.screen.UpdateSystemScreen(640, 480, 3);
    world.input->SetKeyState(StringToKey("space"), true);
    world.input->SetMouseDelta(Vector2f(3.0f, 4.0f));
    world.input->AppendInputString("x");
    world.screen.RequestResolution(320, 240, -1, -1);
    // Scripts see the frame's state during the frame.
    bool seen = false;
    static bool* s_Seen = nullptr;
    s_Seen = &seen;
    PlayerLoopCallbacks[50] = [] { *s_Seen = GetInputManager()->GetButtonDown("Jump"); };
    world.Frame();
    PlayerLoopCallbacks[50] = nullptr;
    EXPECT_TRUE(seen);
    EXPECT_FALSE(world.input->GetKeyDown(StringToKey("space")));
    EXPECT_TRUE(world.input->GetKey(StringToKey("space")));
    EXPECT_EQ(world.input->GetMouseDelta().x, 0.0f);
    EXPECT_TRUE(world.input->GetInputString().empty());
    EXPECT_EQ(world.screen.GetRequestedWidth(), -1);
    EXPECT_EQ(world.screen.GetRequestedHeight(), -1);
}

bool s_TextFieldAt30 = false;
bool s_TextFieldAt60 = false;
bool s_TextFieldAt92 = false;

TEST_F(PlayerLoopTest, Phase91ResetsInputOnlyOnARisingTextFieldFlagWithinTheFrame)
{
    InputScreenWorld world;
    PlayerLoopCallbacks[30] = [] {
        if (s_TextFieldAt30)
            GetInputManager()->SetTextFieldInput(true);
    };
    PlayerLoopCallbacks[60] = [] {
        if (s_TextFieldAt60)
            GetInputManager()->SetTextFieldInput(true);
    };
    PlayerLoopCallbacks[92] = [] {
        if (s_TextFieldAt92)
            GetInputManager()->SetTextFieldInput(true);
    };
    const struct
    {
        const char* title;
        bool before, at30, at60, at92;
        bool reset;
    } cases[] = {
        {"off, then on between phases 44 and 91", false, false, true, false, true},
        {"on before the frame", true, false, true, false, false},
        {"on before phase 44 saves it", false, true, false, false, false},
        {"on after phase 91", false, false, false, true, false},
        {"off all frame", false, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        world.input->SetTextFieldInput(c.before);
        world.Frame(); // saves the flag as it stands
        s_TextFieldAt30 = c.at30;
        s_TextFieldAt60 = c.at60;
        s_TextFieldAt92 = c.at92;
        world.input->SetTextFieldInput(c.before);
        world.input->SetKeyState(StringToKey("a"), true);
        world.input->SetJoystickAxis(2, 2, 0.5f);
        world.Frame();
        EXPECT_EQ(!world.input->GetKey(StringToKey("a")), c.reset) << c.title;
        EXPECT_EQ(world.input->GetJoystickAxis(2, 2) == 0.0f, c.reset) << c.title;
        world.input->SetKeyState(StringToKey("a"), false);
        s_TextFieldAt30 = s_TextFieldAt60 = s_TextFieldAt92 = false;
    }
}

TEST_F(PlayerLoopTest, InputAndScreenPhasesDoNothingWithoutTheirManagers)
{
    ClearPlayerLoopCallbacks();
    InstallPlayerLoopCallbacks();
    ASSERT_EQ(GetInputManager(), nullptr);
    ASSERT_EQ(GetScreenManager(), nullptr);
    LogRecorder log;
    PlayerLoop();
    EXPECT_EQ(log.lines.size(), 0u);
}
} // namespace
