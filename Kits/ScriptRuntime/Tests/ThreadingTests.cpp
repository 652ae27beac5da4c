// System.Threading: re-entrant monitors and their ownership error, lock-free event adds from
// eight threads, sleeps that outlast collections, script threads and their exceptions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ExpectThrown.h"
#include "SignatureLookup.h"
#include "TestClasses.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"
#include "scriptrt/Threading.h"
#include "scriptrt/Threads.h"

using namespace scriptrt;
using namespace System::Threading;
using ScriptThread = System::Threading::Thread;

namespace RtThreading
{
SCRIPT_DELEGATE(Ping, "RtThreading", void());

class Hub : public System::Object
{
    SCRIPT_CLASS(Hub, System::Object);

public:
    Ref<Ping> onPing; // an event field, added to as compiled events do
    void AddPing(Ref<Ping> handler)
    {
        // The first read is atomic too: a plain one races with the other threads' exchanges.
        Ref<Ping> seen = System::Threading::Thread::VolatileRead(onPing);
        for (;;)
        {
            Ref<Ping> next = System::Delegate::Combine(seen, handler);
            Ref<Ping> previous = Interlocked::CompareExchange(onPing, next, seen);
            if (previous.object() == seen.object())
                return;
            seen = previous;
        }
    }
};
} // namespace RtThreading

SCRIPT_REFLECT(RtThreading::Hub, "RtThreading", SCRIPT_FIELD(onPing));

TEST(ThreadingTest, MonitorIsReentrantAndExitNeedsOwnership)
{
    Ref<System::Object> gate = Ref<System::Object>("gate"_s);
    Monitor::Enter(gate);
    Monitor::Enter(gate);
    EXPECT_TRUE(Monitor::IsEntered(gate));
    Monitor::Exit(gate);
    EXPECT_TRUE(Monitor::IsEntered(gate));
    Monitor::Exit(gate);
    EXPECT_FALSE(Monitor::IsEntered(gate));
    const std::string thrown = RtTest::ThrownText([&] { Monitor::Exit(gate); });
    EXPECT_EQ(thrown.rfind("System.Threading.SynchronizationLockException", 0), 0u) << thrown;
    EXPECT_NE(RtTest::ThrownText([&] { Monitor::Pulse(gate); }).find("SynchronizationLockException"),
              std::string::npos);
    EXPECT_NE(RtTest::ThrownText([] { Monitor::Enter(nullptr); }).find("ArgumentNullException"), std::string::npos);
    bool taken = false;
    Monitor::Enter(gate, taken);
    EXPECT_TRUE(taken);
    // Another thread cannot take it meanwhile.
    bool other = true;
    std::thread([&] {
        ThreadAttachment attach;
        other = Monitor::TryEnter(gate, 10);
    }).join();
    EXPECT_FALSE(other);
    Monitor::Exit(gate);
}

TEST(ThreadingTest, EventsAddedFromEightThreadsLoseNone)
{
    Ref<RtThreading::Hub> hub = RtThreading::Hub::New();
    std::atomic<int> calls{0};
    std::atomic<int>* counter = &calls;
    constexpr int kThreads = 8, kEach = 200;
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, hub] {
            ThreadAttachment attach;
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i)
                hub->AddPing(Lambda([counter] { counter->fetch_add(1); }));
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    hub->onPing->Invoke();
    EXPECT_EQ(calls.load(), kThreads * kEach);
    int32_t value = 5;
    EXPECT_EQ(Interlocked::CompareExchange(value, 9, 4), 5);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(Interlocked::CompareExchange(value, 9, 5), 5);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(Interlocked::Increment(value), 10);
    int32_t top = INT32_MAX;
    EXPECT_EQ(Interlocked::Increment(top), INT32_MIN);
    Ref<RtThreading::Ping> none;
    ScriptThread::VolatileWrite(none, hub->onPing);
    EXPECT_EQ(ScriptThread::VolatileRead(none).object(), hub->onPing.object());
    ScriptThread::VolatileWrite(value, 3);
    EXPECT_EQ(ScriptThread::VolatileRead(value), 3);
    ScriptThread::MemoryBarrier();
    int64_t wide = 1;
    EXPECT_EQ(Interlocked::Add(wide, int64_t(41)), 42);
    EXPECT_EQ(Interlocked::Exchange(wide, int64_t(7)), 42);
}

TEST(ThreadingTest, SleepOutlastsCollectionsThatInterruptIt)
{
    std::atomic<bool> done{false};
    std::chrono::milliseconds slept{};
    std::thread sleeper([&] {
        ThreadAttachment attach;
        const auto start = std::chrono::steady_clock::now();
        ScriptThread::Sleep(150);
        slept = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        done = true;
    });
    // Each collection stops the attached sleeper with a signal.
    while (!done.load())
    {
        GC_gcollect();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sleeper.join();
    EXPECT_GE(slept.count(), 150);
    EXPECT_NE(RtTest::ThrownText([] { ScriptThread::Sleep(-2); }).find("ArgumentOutOfRangeException"),
              std::string::npos);
}

TEST(ThreadingTest, ScriptThreadsRunJoinAndReportTheirExceptions)
{
    std::atomic<int> ran{0};
    std::atomic<int>* counter = &ran;
    Ref<ScriptThread> t = ScriptThread::New(Ref<ThreadStart>(Lambda([counter] {
        counter->fetch_add(1);
        ScriptThread::Sleep(5);
    })));
    EXPECT_FALSE(t->get_IsAlive());
    t->Start();
    EXPECT_NE(RtTest::ThrownText([&] { t->Start(); }).find("ThreadStateException"), std::string::npos);
    t->Join();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(t->get_IsAlive());
    EXPECT_TRUE(t->Join(0));
    // An escaping exception reaches the unhandled-exception event and ends only that thread.
    std::atomic<int> reported{0};
    std::atomic<int>* seen = &reported;
    Ref<System::UnhandledExceptionEventHandler> handler =
        Lambda([seen](Ref<System::Object>, Ref<System::UnhandledExceptionEventArgs>) { seen->fetch_add(1); });
    System::AppDomain::get_CurrentDomain()->add_UnhandledException(handler);
    Ref<ScriptThread> failing = ScriptThread::New(Ref<ThreadStart>(Lambda([] { RaiseInvalidOperation("boom"); })));
    failing->Start();
    EXPECT_TRUE(failing->Join(5000));
    System::AppDomain::get_CurrentDomain()->remove_UnhandledException(handler);
    EXPECT_EQ(reported.load(), 1);
    EXPECT_NE(ScriptThread::get_CurrentThread()->get_ManagedThreadId(), t->get_ManagedThreadId());
    for (const char* sig :
         {"System.Threading.Thread::Sleep(System.Int32)", "System.Threading.Monitor::Exit(System.Object)",
          "System.Threading.Interlocked::Increment(System.Int32&)",
          "System.Threading.Interlocked::CompareExchange(System.Int32&,System.Int32,System.Int32)",
          "System.Threading.Thread::VolatileRead(System.Object&)",
          "System.Threading.Thread::VolatileWrite(System.Object&,System.Object)"})
        EXPECT_NE(RtTest::MethodBySignature(sig), nullptr) << sig;
}
