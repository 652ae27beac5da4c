#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Threads/Tests/SpinUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <string>

namespace
{
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// --- names --------------------------------------------------------------------------------

struct NameCase
{
    const char* name;
    const char* osName;
};

struct NameProbe
{
    char osName[64] = {};
    int result = -1;
};

void* ReadOwnName(void* userData)
{
    NameProbe* probe = static_cast<NameProbe*>(userData);
    probe->result = pthread_getname_np(pthread_self(), probe->osName, sizeof(probe->osName));
    return nullptr;
}
}

TEST(Thread, NamesAreCutTo15CharactersForTheSystemAndKeptInFull)
{
    const NameCase cases[] = {
        {"Worker Thread", "Worker Thread"},
        {"AsyncReadManage", "AsyncReadManage"},                              // exactly 15
        {"BackgroundWorker", "BackgroundWorke"},                             // 16
        {"QuellinGfxDeviceWorker", "QuellinGfxDevic"},                       // 22
        {"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84", // 8 two-byte letters
         "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"},        // cut before the 8th
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        NameProbe probe;
        Thread thread;
        thread.SetName(c.name);
        thread.Run(ReadOwnName, &probe);
        thread.WaitForExit();
        ASSERT_EQ(probe.result, 0);
        EXPECT_STREQ(probe.osName, c.osName);
        EXPECT_EQ(thread.GetName(), c.name);
    }
}

// --- running, quitting, joining ------------------------------------------------------------

namespace
{
struct PollingBody
{
    Thread* thread = nullptr;
    std::atomic<int> rounds{0};
    std::atomic<bool> sawQuit{false};
};

void* PollUntilQuit(void* userData)
{
    PollingBody* body = static_cast<PollingBody*>(userData);
    while (!body->thread->IsQuitSignaled())
    {
        body->rounds.fetch_add(1);
        sched_yield();
    }
    body->sawQuit = true;
    return nullptr;
}

void* ReturnAtOnce(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
    return nullptr;
}
}

TEST(Thread, WaitForExitSignalsQuitToAPollingBodyAndJoinsIt)
{
    Thread thread;
    PollingBody body;
    body.thread = &thread;
    thread.Run(PollUntilQuit, &body);
    EXPECT_TRUE(thread.IsRunning());
    ASSERT_TRUE(SpinUntil([&] { return body.rounds.load() > 0; }));
    EXPECT_FALSE(thread.IsQuitSignaled());

    thread.WaitForExit();
    EXPECT_TRUE(body.sawQuit.load());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitSignaled());
}

TEST(Thread, RunningClearsWhenTheBodyReturnsAndTheThreadCanRunAgainAfterAJoin)
{
    Thread thread;
    std::atomic<int> calls{0};
    for (int round = 1; round <= 3; ++round)
    {
        thread.Run(ReturnAtOnce, &calls, 256 * 1024);
        ASSERT_TRUE(SpinUntil([&] { return !thread.IsRunning(); }));
        EXPECT_EQ(calls.load(), round);
        testing::internal::CaptureStdout();
        thread.WaitForExit(false);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(thread.IsQuitSignaled()) << "quit is only requested with the flag";
    }
}

TEST(Thread, WaitForExitOnAThreadNeverStartedOnlyClearsRunning)
{
    Thread thread;
    testing::internal::CaptureStdout();
    thread.WaitForExit();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
}

namespace
{
struct SelfJoin
{
    Thread* thread = nullptr;
    std::atomic<bool> runReturned{false};
    std::atomic<pthread_t> handle{};
};

void* JoinSelf(void* userData)
{
    SelfJoin* self = static_cast<SelfJoin*>(userData);
    SpinUntil([&] { return self->runReturned.load(); });
    self->thread->WaitForExit(false);
    self->handle = pthread_self();
    return nullptr;
}
}

TEST(Thread, JoiningItselfIsLoggedThenRefusedByTheSystem)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's join interceptor cannot survive a thread joining itself";
#endif
    Thread thread;
    thread.SetName("SelfJoiner");
    SelfJoin self;
    self.thread = &thread;
    testing::internal::CaptureStdout();
    thread.Run(JoinSelf, &self);
    self.runReturned = true;
    ASSERT_TRUE(SpinUntil([&] { return self.handle.load() != pthread_t(); }));
    ASSERT_EQ(pthread_join(self.handle.load(), nullptr), 0);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("***Thread 'SelfJoiner' tried to join itself!***"), std::string::npos) << output;
    EXPECT_NE(output.find("Error joining threads: " + std::to_string(EDEADLK)), std::string::npos) << output;
    EXPECT_FALSE(thread.IsRunning());

    // The handle was dropped: joining again from here does nothing.
    testing::internal::CaptureStdout();
    thread.WaitForExit();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Thread, AFailedCreationIsReportedAndLeavesTheThreadStopped)
{
    Thread thread;
    thread.SetName("Unstartable");
    std::atomic<int> calls{0};
    testing::internal::CaptureStdout();
    thread.Run(ReturnAtOnce, &calls, size_t(1) << 50); // no address space holds this stack
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Failed to create thread 'Unstartable'"), std::string::npos) << output;
    EXPECT_FALSE(thread.IsRunning());
    thread.WaitForExit();
    EXPECT_EQ(calls.load(), 0);
}

// --- processor mask -----------------------------------------------------------------------

namespace
{
struct AffinityProbe
{
    cpu_set_t set;
    int result = -1;
};

void* ReadOwnAffinity(void* userData)
{
    AffinityProbe* probe = static_cast<AffinityProbe*>(userData);
    CPU_ZERO(&probe->set);
    probe->result = pthread_getaffinity_np(pthread_self(), sizeof(probe->set), &probe->set);
    return nullptr;
}
}

TEST(Thread, ProcessorMaskRestrictsTheThreadToTheProcessorsItNames)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(allowed), &allowed), 0);
    int firstAllowed = -1;
    for (int cpu = 0; cpu < 32 && firstAllowed < 0; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            firstAllowed = cpu;
    if (firstAllowed < 0)
        GTEST_SKIP() << "no allowed processor below 32";

    struct Case
    {
        int32_t mask;
        int expectedCount; // -1: unchanged from the process's set
    };
    const Case cases[] = {
        {int32_t(1u << firstAllowed), 1},
        {-1, -1},
        {0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        AffinityProbe probe;
        Thread thread;
        thread.Run(ReadOwnAffinity, &probe, 0, c.mask);
        thread.WaitForExit();
        ASSERT_EQ(probe.result, 0);
        EXPECT_EQ(thread.GetProcessorMask(), c.mask);
        if (c.expectedCount == 1)
        {
            EXPECT_EQ(CPU_COUNT(&probe.set), 1);
            EXPECT_TRUE(CPU_ISSET(firstAllowed, &probe.set));
        }
        else
        {
            EXPECT_TRUE(CPU_EQUAL(&probe.set, &allowed));
        }
    }
}

// --- sleeping -----------------------------------------------------------------------------

TEST(Thread, SleepDurationsSplitIntoSecondsAndWholeMicroseconds)
{
    struct Case
    {
        double seconds;
        int64_t whole, nanoseconds;
    };
    const Case cases[] = {
        {0.0, 0, 0},
        {0.25, 0, 250000000},
        {1.5, 1, 500000000},
        {2.0000004, 2, 0},                 // below a microsecond is dropped
        {0.99999999, 1, 0},                // single precision says 1.0; under 1 us off
        {64.9999985, 64, 999999000},       // single precision says 65.0: -1 us
        {33554433.5, 33554433, 500000000}, // single precision says 33554432.0
        {-3.0, 0, 0},
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases)
    {
        int64_t whole = -1, nanoseconds = -1;
        Thread::SplitSleepDuration(c.seconds, whole, nanoseconds);
        EXPECT_EQ(whole, c.whole) << c.seconds;
        EXPECT_EQ(nanoseconds, c.nanoseconds) << c.seconds;
    }
}

TEST(Thread, SleepLastsAtLeastTheRequestedTime)
{
    const double durations[] = {0.02, 0.25};
    for (double seconds : durations)
    {
        SCOPED_TRACE(seconds);
        const auto start = std::chrono::steady_clock::now();
        Thread::Sleep(seconds);
        EXPECT_GE(SecondsSince(start), seconds - 1e-6);
    }
}

namespace
{
std::atomic<int> s_SignalsSeen{0};

void CountSignal(int)
{
    s_SignalsSeen.fetch_add(1);
}

struct Sleeper
{
    std::atomic<pthread_t> handle{};
    std::atomic<bool> done{false};
    double slept = 0.0;
};

void* SleepThroughSignals(void* userData)
{
    Sleeper* sleeper = static_cast<Sleeper*>(userData);
    sleeper->handle = pthread_self();
    const auto start = std::chrono::steady_clock::now();
    Thread::Sleep(0.3);
    sleeper->slept = SecondsSince(start);
    sleeper->done = true;
    return nullptr;
}
}

TEST(Thread, SleepResumesAfterSignalInterruptions)
{
    struct sigaction action = {};
    action.sa_handler = CountSignal; // no SA_RESTART: nanosleep returns EINTR
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);
    s_SignalsSeen = 0;

    Sleeper sleeper;
    Thread thread;
    thread.Run(SleepThroughSignals, &sleeper);
    ASSERT_TRUE(SpinUntil([&] { return sleeper.handle.load() != pthread_t(); }));
    const timespec pace = {0, 2 * 1000 * 1000};
    for (int i = 0; i < 5000 && !sleeper.done.load(); ++i)
    {
        pthread_kill(sleeper.handle.load(), SIGUSR2);
        nanosleep(&pace, nullptr); // paces the signals only
    }
    thread.WaitForExit();
    sigaction(SIGUSR2, &previous, nullptr);

    EXPECT_GT(s_SignalsSeen.load(), 0);
    EXPECT_GE(sleeper.slept, 0.3 - 1e-6);
}

// --- priorities ---------------------------------------------------------------------------

TEST(ThreadPriority, LevelsMapOntoThePolicyRange)
{
    struct Case
    {
        int level, minimum, maximum, creation, expected;
    };
    const Case cases[] = {
        {0, 15, 47, 31, 15},  {1, 15, 47, 31, 23}, {1, 15, 47, 32, 23}, // (32 - 15) / 2 truncates
        {1, 15, 47, 15, 15},                                            // creation at the minimum stays there
        {1, -10, 10, -3, -7}, {1, 5, 20, 2, 4},    // below the minimum: (2 - 5) / 2 truncates toward zero
        {2, 15, 47, 31, 31},  {3, 15, 47, 31, 15}, // not a level: the minimum
        {4, 15, 47, 31, 47},  {5, 15, 47, 31, 15}, {-1, 15, 47, 31, 15}, {0, 0, 0, 0, 0}, // Linux's default policy
        {4, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ComputeThreadPriority(c.level, c.minimum, c.maximum, c.creation), c.expected)
            << "level " << c.level << " in [" << c.minimum << ", " << c.maximum << "] created at " << c.creation;
    }
}

namespace
{
// A scheduler with a real range (Linux's default policy has none): every thread starts at
// priority 31 in [15, 47] under policy 7.
struct FakeScheduler
{
    static int current;
    static int setCalls;
    static int lastPolicy;

    static int Get(pthread_t, int* policy, int* priority)
    {
        *policy = 7;
        *priority = current;
        return 0;
    }
    static int Set(pthread_t, int policy, int priority)
    {
        ++setCalls;
        lastPolicy = policy;
        current = priority;
        return 0;
    }
    static int Minimum(int policy) { return policy == 7 ? 15 : -1000; }
    static int Maximum(int policy) { return policy == 7 ? 47 : 1000; }
};
int FakeScheduler::current = 31;
int FakeScheduler::setCalls = 0;
int FakeScheduler::lastPolicy = 0;

const ThreadSchedulerCalls kFakeCalls = {FakeScheduler::Get, FakeScheduler::Set, FakeScheduler::Minimum,
                                         FakeScheduler::Maximum};

class ThreadWithScheduler : public testing::Test
{
protected:
    void SetUp() override
    {
        FakeScheduler::current = 31;
        FakeScheduler::setCalls = 0;
        FakeScheduler::lastPolicy = 0;
        SetThreadSchedulerCalls(&kFakeCalls);
        body.thread = &thread;
    }
    void TearDown() override
    {
        thread.WaitForExit();
        SetThreadSchedulerCalls(nullptr);
    }

    Thread thread;
    PollingBody body;
};
}

TEST_F(ThreadWithScheduler, ALevelSetBeforeRunIsAppliedAtStart)
{
    thread.SetPriority(kThreadPriorityBelowNormal);
    EXPECT_EQ(FakeScheduler::setCalls, 0) << "not running yet";
    thread.Run(PollUntilQuit, &body);
    EXPECT_EQ(thread.GetCreationPriority(), 31);
    EXPECT_EQ(FakeScheduler::setCalls, 1);
    EXPECT_EQ(FakeScheduler::lastPolicy, 7);
    EXPECT_EQ(FakeScheduler::current, 23);
}

TEST_F(ThreadWithScheduler, TheDefaultLevelChangesNothingAtStart)
{
    thread.Run(PollUntilQuit, &body);
    EXPECT_EQ(FakeScheduler::setCalls, 0);
    EXPECT_EQ(thread.GetPriority(), kThreadPriorityNormal);
}

TEST_F(ThreadWithScheduler, ChangesOnARunningThreadApplyAtOnceAndOnlyWhenTheyDiffer)
{
    thread.Run(PollUntilQuit, &body);
    struct Step
    {
        int level, expectedPriority, expectedCalls;
    };
    const Step steps[] = {
        {kThreadPriorityHigh, 47, 1},
        {kThreadPriorityHigh, 47, 1},   // same level: nothing
        {kThreadPriorityNormal, 31, 2}, // back to the creation priority
        {3, 15, 3},                     // not a level: the minimum
        {kThreadPriorityLow, 15, 3},    // already at the target: nothing
        {kThreadPriorityBelowNormal, 23, 4},
    };
    for (const Step& s : steps)
    {
        thread.SetPriority(s.level);
        EXPECT_EQ(thread.GetPriority(), s.level);
        EXPECT_EQ(FakeScheduler::current, s.expectedPriority) << "level " << s.level;
        EXPECT_EQ(FakeScheduler::setCalls, s.expectedCalls) << "level " << s.level;
    }
}

TEST_F(ThreadWithScheduler, ChangesOnAStoppedThreadWaitForTheNextRun)
{
    thread.SetPriority(kThreadPriorityHigh);
    thread.SetPriority(kThreadPriorityLow);
    EXPECT_EQ(FakeScheduler::setCalls, 0);
    thread.Run(PollUntilQuit, &body);
    EXPECT_EQ(FakeScheduler::setCalls, 1);
    EXPECT_EQ(FakeScheduler::current, 15);
}

TEST(Thread, MainThreadIsTheOneRecorded)
{
    Thread::SetMainThreadID();
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    EXPECT_TRUE(pthread_equal(Thread::GetMainThreadID(), Thread::GetCurrentThreadID()));

    std::atomic<int> elsewhere{-1};
    Thread other;
    other.Run(
        [](void* result) -> void* {
            static_cast<std::atomic<int>*>(result)->store(Thread::CurrentThreadIsMainThread() ? 1 : 0);
            return nullptr;
        },
        &elsewhere);
    other.WaitForExit();
    EXPECT_EQ(elsewhere.load(), 0);
}
