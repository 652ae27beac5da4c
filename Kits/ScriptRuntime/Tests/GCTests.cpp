// The collector: handles, containers, stress mode, finalisers, threads and monitors.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "TestClasses.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/GC.h"
#include "scriptrt/Threads.h"

namespace RtTest
{
// A finaliser that throws: nothing calls it, so the domain's unhandled-exception event gets it.
class FailingFinalizer : public System::Object
{
    SCRIPT_CLASS(FailingFinalizer, System::Object);

public:
    int64_t payload;
    void Finalize() override { scriptrt::Throw(System::InvalidOperationException::New()); }
};
} // namespace RtTest

SCRIPT_REFLECT(RtTest::FailingFinalizer, "RtTest", SCRIPT_FIELD(payload), SCRIPT_FINALIZER());

using namespace scriptrt;
using namespace RtTest;

namespace
{

constexpr int32_t kMarker = 0x5EA5;

// Allocates garbage of Unit's size so freed Units would be reused and overwritten.
__attribute__((noinline)) void Churn(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Ref<Unit> u = scriptrt::New<Unit>();
        u->hitPoints = -1;
    }
}

__attribute__((noinline)) void MakeWeakHandles(uint32_t* handles, int n)
{
    for (int i = 0; i < n; ++i)
    {
        Ref<Unit> u = scriptrt::New<Unit>();
        handles[i] = GCHandleNewWeak(u.object());
    }
}

__attribute__((noinline)) void MakeStrongHandles(uint32_t* handles, int n)
{
    for (int i = 0; i < n; ++i)
    {
        Ref<Unit> u = scriptrt::New<Unit>();
        u->hitPoints = kMarker + i;
        handles[i] = GCHandleNew(u.object());
    }
}

__attribute__((noinline)) void FillContainers(scriptrt::vector<Ref<Unit>>* list,
                                              scriptrt::unordered_map<int32_t, Ref<Unit>>* map, int n)
{
    for (int i = 0; i < n; ++i)
    {
        Ref<Unit> a = scriptrt::New<Unit>();
        a->hitPoints = kMarker + i;
        list->push_back(a);
        Ref<Unit> b = scriptrt::New<Unit>();
        b->hitPoints = -kMarker - i;
        (*map)[i] = b;
    }
}

__attribute__((noinline)) void MakeFinalizables(int n)
{
    for (int i = 0; i < n; ++i)
        scriptrt::New<Finalizable>();
}

} // namespace

TEST(GCHandle, NoneAndNull)
{
    EXPECT_EQ(GCHandleNew(nullptr), kNoGCHandle);
    EXPECT_EQ(GCHandleNewWeak(nullptr), kNoGCHandle);
    EXPECT_EQ(GCHandleGetTarget(kNoGCHandle), nullptr);
    const uint32_t before = GCHandleCount();
    LogCapture log;
    GCHandleFree(kNoGCHandle); // ignored, silently
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(GCHandleCount(), before);
}

TEST(GCHandle, StrongAndWeakTargetsAndReuse)
{
    Ref<Unit> u = scriptrt::New<Unit>();
    const uint32_t strong = GCHandleNew(u.object());
    const uint32_t weak = GCHandleNewWeak(u.object());
    EXPECT_NE(strong, kNoGCHandle);
    EXPECT_NE(strong, weak);
    EXPECT_FALSE(GCHandleIsWeak(strong));
    EXPECT_TRUE(GCHandleIsWeak(weak));
    EXPECT_EQ(GCHandleGetTarget(strong), u.object());
    EXPECT_EQ(GCHandleGetTarget(weak), u.object());
    GCCollect();
    EXPECT_EQ(GCHandleGetTarget(weak), u.object()); // still reachable from here
    GCHandleFree(strong);
    GCHandleFree(weak);
    EXPECT_EQ(GCHandleGetTarget(strong), nullptr);

    LogCapture log;
    GCHandleFree(strong); // a second free is refused with a log line, nothing else
    EXPECT_TRUE(log.Contains("not in use"));
    const uint32_t again = GCHandleNew(u.object()); // freed slots are reused
    EXPECT_TRUE(again == strong || again == (weak & 0x7FFFFFFFu));
    GCHandleFree(again);
}

// Taking targets reads each handle and frees it, in order: strong and weak alike, none for
// kNoGCHandle, and a handle no longer in use gives null with the free's log line.
TEST(GCHandle, TakeTargetsReadsAndFreesEachHandle)
{
    Ref<Unit> a = scriptrt::New<Unit>();
    Ref<Unit> b = scriptrt::New<Unit>();
    const uint32_t before = GCHandleCount();
    const uint32_t freed = GCHandleNew(a.object());
    GCHandleFree(freed);
    const uint32_t handles[4] = {GCHandleNew(a.object()), kNoGCHandle, GCHandleNewWeak(b.object()), freed};
    System::Object* targets[4] = {b.object(), b.object(), nullptr, a.object()};
    LogCapture log;
    GCHandleTakeTargets(handles, 4, targets);
    EXPECT_EQ(targets[0], a.object());
    EXPECT_EQ(targets[1], nullptr);
    EXPECT_EQ(targets[2], b.object());
    EXPECT_EQ(targets[3], nullptr);
    EXPECT_EQ(GCHandleCount(), before);
    EXPECT_EQ(GCHandleGetTarget(handles[0]), nullptr);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("not in use"));
}

TEST(GCHandle, WeakHandlesClearOnceUnreachable)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    constexpr int kCount = 16;
    uint32_t handles[kCount];
    MakeWeakHandles(handles, kCount);
    // Stack scanning is conservative: a stray word may keep one alive, never most of them.
    EXPECT_GE(ClearedAfterCollecting(handles, kCount), kCount * 3 / 4);
}

TEST(GCHandle, StrongHandlesKeepObjectsAliveUnderStress)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    StressScope stress(3);
    constexpr int kCount = 64;
    uint32_t handles[kCount];
    MakeStrongHandles(handles, kCount);
    Churn(1500);
    CollectSeveral();
    Churn(1500);
    for (int i = 0; i < kCount; ++i)
    {
        auto* u = static_cast<Unit*>(GCHandleGetTarget(handles[i]));
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->hitPoints, kMarker + i);
        EXPECT_EQ(u->GetClassInfo(), Unit::Class());
        GCHandleFree(handles[i]);
    }
}

TEST(GCContainers, ObjectsHeldOnlyByRuntimeContainersSurvive)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    StressScope stress(25);
    // The containers themselves live in malloc memory: only their scanned storage refers to the objects.
    auto* list = new scriptrt::vector<Ref<Unit>>;
    auto* map = new scriptrt::unordered_map<int32_t, Ref<Unit>>;
    FillContainers(list, map, 200);
    Churn(10000);
    CollectSeveral();
    Churn(10000);
    ASSERT_EQ(list->size(), 200u);
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ((*list)[size_t(i)]->hitPoints, kMarker + i);
        EXPECT_EQ((*map)[i]->hitPoints, -kMarker - i);
    }
    delete list;
    delete map;
}

TEST(GCStress, StressIntervalCollects)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    StressScope stress(10);
    // Every way an object is made counts: scanned instances, boxes (their own inline path) and
    // pointer-free strings.
    const struct
    {
        const char* what;
        void (*make100)();
    } cases[] = {
        {"instances", [] { Churn(100); }},
        {"boxes",
         [] {
             for (int i = 0; i < 100; ++i)
                 Box(int32_t(i));
         }},
        {"strings",
         [] {
             for (int i = 0; i < 100; ++i)
                 String::FromUTF8("stress");
         }},
    };
    for (const auto& c : cases)
    {
        const int64_t before = GCCollectionCount();
        c.make100();
        EXPECT_GE(GCCollectionCount() - before, 9) << c.what;
    }
}

// Sets the two collector variables for one case and puts back what the test program ran with.
struct CollectorEnvironmentScope
{
    CollectorEnvironmentScope(const char* heapMB, const char* stress)
    {
        Set("SCRIPTRT_GC_INITIAL_HEAP_MB", heapMB, savedHeap);
        Set("SCRIPTRT_GC_STRESS", stress, savedStress);
    }
    ~CollectorEnvironmentScope()
    {
        Restore("SCRIPTRT_GC_INITIAL_HEAP_MB", savedHeap);
        Restore("SCRIPTRT_GC_STRESS", savedStress);
    }
    static void Set(const char* name, const char* value, std::optional<std::string>& saved)
    {
        if (const char* old = getenv(name))
            saved = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    static void Restore(const char* name, const std::optional<std::string>& saved)
    {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> savedHeap, savedStress;
};

TEST(GCStress, EnvironmentSettingsOutOfRangeKeepTheDefaultWithOneWarning)
{
    struct Case
    {
        const char* heapMB; // null: unset
        const char* stress;
        size_t expectedHeapMB;
        uint32_t expectedStress;
        const char* warningPart; // null: no line at all
    };
    const Case cases[] = {
        {nullptr, nullptr, 48, 0, nullptr},
        {"", "", 48, 0, nullptr},
        {"256", "7", 256, 7, nullptr},
        {"0", "0", 0, 0, nullptr},
        {"1048576", "4294967295", 1048576, 4294967295u, nullptr},
        {"-5", nullptr, 48, 0, "SCRIPTRT_GC_INITIAL_HEAP_MB=\"-5\" is not a whole number from 0 to 1048576; using 48"},
        {"1048577", nullptr, 48, 0, "SCRIPTRT_GC_INITIAL_HEAP_MB=\"1048577\""},
        {"18446744073709551616", nullptr, 48, 0, "\"18446744073709551616\" is not a whole number"},
        {"64MB", nullptr, 48, 0, "\"64MB\""},
        {" 64", nullptr, 48, 0, "\" 64\""},
        {nullptr, "4294967296", 48, 0,
         "SCRIPTRT_GC_STRESS=\"4294967296\" is not a whole number from 0 to 4294967295; using 0"},
        {nullptr, "-1", 48, 0, "SCRIPTRT_GC_STRESS=\"-1\""},
        {nullptr, "+7", 48, 0, "SCRIPTRT_GC_STRESS=\"+7\""},
        {nullptr, "7.5", 48, 0, "SCRIPTRT_GC_STRESS=\"7.5\""},
        {nullptr, "0x10", 48, 0, "SCRIPTRT_GC_STRESS=\"0x10\""},
        {nullptr, "99999999999999999999999999999", 48, 0, "SCRIPTRT_GC_STRESS=\"99999999999999999999999999999\""},
    };
    for (const Case& c : cases)
    {
        const std::string label =
            std::string(c.heapMB ? c.heapMB : "(unset)") + " / " + (c.stress ? c.stress : "(unset)");
        CollectorEnvironmentScope environment(c.heapMB, c.stress);
        LogCapture log;
        const GCEnvironmentSettings settings = ReadGCEnvironmentSettings();
        EXPECT_EQ(settings.initialHeapMB, c.expectedHeapMB) << label;
        EXPECT_EQ(settings.stressInterval, c.expectedStress) << label;
        EXPECT_EQ(log.Count(), c.warningPart ? 1u : 0u) << label;
        if (c.warningPart)
        {
            EXPECT_TRUE(log.Contains(c.warningPart)) << label;
        }
    }
}

TEST(Finalizer, RunsOnDemandOnTheMainThread)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    RunPendingFinalizers();
    Finalizable::finalized = 0;
    MakeFinalizables(32);
    CollectSeveral();
    // Nothing runs during a collection; the pump runs them.
    EXPECT_EQ(Finalizable::finalized, 0);
    EXPECT_TRUE(HasPendingFinalizers());
    const int ran = RunPendingFinalizers();
    EXPECT_EQ(ran, Finalizable::finalized);
    EXPECT_GE(Finalizable::finalized, 24);
    EXPECT_FALSE(HasPendingFinalizers());
}

namespace
{
int g_unhandledSeen = 0;
bool g_unhandledRightClass = true;

__attribute__((noinline)) void MakeFailingFinalizers(int n)
{
    for (int i = 0; i < n; ++i)
        FailingFinalizer::New()->payload = i;
}
} // namespace

TEST(Finalizer, AnExceptionEscapingAFinaliserRaisesTheUnhandledExceptionEvent)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    RunPendingFinalizers();
    Ref<System::UnhandledExceptionEventHandler> handler =
        Lambda([](Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> e) {
            ++g_unhandledSeen;
            g_unhandledRightClass = g_unhandledRightClass && Is<System::AppDomain>(sender) &&
                                    Is<System::InvalidOperationException>(e->get_ExceptionObject()) &&
                                    !e->get_IsTerminating();
        });
    auto domain = System::AppDomain::get_CurrentDomain();
    EXPECT_EQ(domain.object(), System::AppDomain::get_CurrentDomain().object());
    domain->add_UnhandledException(handler);
    {
        LogCapture log;
        g_unhandledSeen = 0;
        MakeFailingFinalizers(16);
        CollectSeveral();
        RunPendingFinalizers();
        EXPECT_GE(g_unhandledSeen, 8);
        EXPECT_TRUE(g_unhandledRightClass);
        EXPECT_EQ(log.Count(), 0u); // handled: not logged
    }
    // Without a subscriber the pump logs instead.
    domain->remove_UnhandledException(handler);
    {
        LogCapture log;
        g_unhandledSeen = 0;
        MakeFailingFinalizers(16);
        CollectSeveral();
        RunPendingFinalizers();
        EXPECT_EQ(g_unhandledSeen, 0);
        EXPECT_TRUE(log.Contains("escaped the finaliser"));
    }
}

TEST(Threads, AttachedThreadAllocatesAndUnattachedIsRefused)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    EXPECT_NE(ThreadCurrent(), nullptr);
    EXPECT_TRUE(IsMainThread());
    EXPECT_NE(DomainGet(), nullptr);

    std::atomic<int> survivors{0};
    std::atomic<bool> attachedThere{false};
    std::thread worker([&] {
        ThreadAttachment attach;
        attachedThere = ThreadCurrent() != nullptr && !IsMainThread();
        Ref<Unit> head;
        for (int i = 0; i < 2000; ++i)
        { // a chain reachable only from this thread's stack
            Ref<Ship> s = scriptrt::New<Ship>();
            s->hitPoints = i;
            s->escort = head;
            head = s;
        }
        GCCollect();
        Churn(5000);
        int n = 0;
        for (Ref<Unit> u = head; u; u = Cast<Ship>(u)->escort)
            ++n;
        survivors = n;
    });
    worker.join();
    EXPECT_TRUE(attachedThere);
    EXPECT_EQ(survivors, 2000);
    EXPECT_EQ(AttachedThreadCount(), 1);

    LogCapture log;
    bool refused = false;
    std::thread stranger([&] {
        refused = ThreadCurrent() == nullptr && !scriptrt::New<Unit>().object() && !String::FromUTF8("x").object();
    });
    stranger.join();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(log.Contains("not attached to the script runtime"));
}

namespace
{

// What one worker keeps: the same number of each shape, each with a value naming its thread and index.
enum class KeptShape
{
    Int32Box,  // pointer-free, the boxed invoke result's size
    DoubleBox, // pointer-free
    Text,      // pointer-free, of every small size in turn
    Unit,      // scanned
    Ship,      // scanned, larger, holding a Unit only it refers to
    Count
};

int32_t KeptTag(int thread, int index)
{
    return thread * 100000 + index;
}

std::string KeptText(int thread, int index)
{
    return std::string(size_t(index % 70), char('a' + thread)) + std::to_string(index);
}

Ref<System::Object> MakeShape(KeptShape shape, int32_t tag, const std::string& text)
{
    switch (shape)
    {
        case KeptShape::Int32Box: return Box(tag);
        case KeptShape::DoubleBox: return Box(double(tag) + 0.25);
        case KeptShape::Text: return Ref<System::Object>(String::FromUTF8(text).object());
        case KeptShape::Unit:
        {
            Ref<Unit> u = scriptrt::New<Unit>();
            u->hitPoints = tag;
            return Ref<System::Object>(u.object());
        }
        default:
        {
            Ref<Ship> s = scriptrt::New<Ship>();
            s->hitPoints = tag;
            s->armor = tag * 0.5;
            s->escort = scriptrt::New<Unit>();
            s->escort->hitPoints = -tag;
            return Ref<System::Object>(s.object());
        }
    }
}

// Why `o` is not what thread `thread` kept at `index` (empty when it is).
std::string KeptFault(System::Object* o, int thread, int index)
{
    const int32_t tag = KeptTag(thread, index);
    const auto shape = KeptShape(index % int(KeptShape::Count));
    const ClassInfo* k = o->GetClassInfo();
    bool intact = false;
    switch (shape)
    {
        case KeptShape::Int32Box:
            intact = k == ClassOf<int32_t>() && Unbox<int32_t>(Ref<System::Object>(o)) == tag;
            break;
        case KeptShape::DoubleBox:
            intact = k == ClassOf<double>() && Unbox<double>(Ref<System::Object>(o)) == double(tag) + 0.25;
            break;
        case KeptShape::Text:
            intact = k == String::Class() && static_cast<String*>(o)->ToUTF8() == KeptText(thread, index);
            break;
        case KeptShape::Unit: intact = k == Unit::Class() && static_cast<Unit*>(o)->hitPoints == tag; break;
        default:
        {
            auto* s = static_cast<Ship*>(o);
            intact = k == Ship::Class() && s->hitPoints == tag && s->armor == tag * 0.5 && s->escort.object() &&
                     s->escort->GetClassInfo() == Unit::Class() && s->escort->hitPoints == -tag;
            break;
        }
    }
    return intact ? std::string() : "thread " + std::to_string(thread) + " object " + std::to_string(index);
}

// Keeps `kept` objects (strong handles) and drops a few of the same shape after each, one of them
// watched through a weak handle; now and then collects from this thread too.
__attribute__((noinline)) void MakeKeptAndDropped(int thread, int kept, std::vector<uint32_t>& strong,
                                                  std::vector<uint32_t>& weak)
{
    for (int i = 0; i < kept; ++i)
    {
        const auto shape = KeptShape(i % int(KeptShape::Count));
        strong.push_back(GCHandleNew(MakeShape(shape, KeptTag(thread, i), KeptText(thread, i)).object()));
        for (int d = 0; d < 6; ++d)
        {
            Ref<System::Object> garbage = MakeShape(shape, -1, "x");
            if (d == 0)
                weak.push_back(GCHandleNewWeak(garbage.object()));
        }
        if (i % 97 == 0)
            GCCollect();
    }
}

} // namespace

// Small objects come from per-thread caches of fresh memory that a collection invalidates. Here
// the collections come mostly from another thread, landing at any point of a worker's allocation
// (the stress mode collects on the allocating thread itself), and the objects cover every cached
// size of both kinds: one handed out twice, or taken back while still cached, shows as two kept
// objects at one address or a kept value overwritten.
TEST(Threads, ObjectsMadeWhileAnotherThreadCollectsStayIntactAndDistinct)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    constexpr int kThreads = 4;
    constexpr int kKept = 400;
    std::vector<std::vector<uint32_t>> strong(kThreads), weak(kThreads);
    std::atomic<int> running{kThreads};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
    {
        workers.emplace_back([&, t] {
            ThreadAttachment attach;
            MakeKeptAndDropped(t, kKept, strong[size_t(t)], weak[size_t(t)]);
            --running;
        });
    }
    while (running.load() > 0)
        GCCollect();
    for (std::thread& w : workers)
        w.join();
    CollectSeveral();

    std::set<System::Object*> seen;
    std::vector<uint32_t> watched;
    for (int t = 0; t < kThreads; ++t)
    {
        ASSERT_EQ(strong[size_t(t)].size(), size_t(kKept));
        for (int i = 0; i < kKept; ++i)
        {
            System::Object* o = GCHandleGetTarget(strong[size_t(t)][size_t(i)]);
            ASSERT_NE(o, nullptr);
            EXPECT_TRUE(seen.insert(o).second) << "handed out twice: thread " << t << " object " << i;
            EXPECT_EQ(KeptFault(o, t, i), "");
            GCHandleFree(strong[size_t(t)][size_t(i)]);
        }
        watched.insert(watched.end(), weak[size_t(t)].begin(), weak[size_t(t)].end());
    }
    // Stack scanning is conservative: a stray word may keep one alive, never most of them.
    EXPECT_GE(ClearedAfterCollecting(watched.data(), int(watched.size())), int(watched.size()) * 3 / 4);
}

TEST(Threads, SleepSurvivesCollectionSignals)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    std::atomic<bool> done{false};
    std::thread sleeper([&] {
        ThreadAttachment attach;
        const auto start = std::chrono::steady_clock::now();
        SleepFor(50000);
        done = std::chrono::steady_clock::now() - start >= std::chrono::microseconds(50000);
    });
    for (int i = 0; i < 5; ++i)
        GCCollect(); // each stops the sleeper with a signal
    sleeper.join();
    EXPECT_TRUE(done);
}

// Locks and unlocks `n` new objects, keeping only weak handles to them.
__attribute__((noinline)) void LockAndDrop(uint32_t* handles, int n)
{
    for (int i = 0; i < n; ++i)
    {
        Ref<Unit> u = scriptrt::New<Unit>();
        handles[i] = GCHandleNewWeak(u.object());
        MonitorEnter(u.object());
        MonitorEnter(u.object());
        MonitorExit(u.object());
        MonitorExit(u.object());
    }
}

TEST(Monitor, LockedObjectsStillDieAndTheirRecordsServeNewObjects)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    constexpr int kCount = 200;
    uint32_t handles[kCount];
    LockAndDrop(handles, kCount);
    // A stray conservative root may keep one; the monitors keep none.
    EXPECT_LE(kCount - ClearedAfterCollecting(handles, kCount), 2);

    // New objects, some at the dead ones' addresses, start unlocked and lock normally, from this
    // thread (whose cache saw the dead ones) and from another.
    for (int round = 0; round < 3; ++round)
    {
        Churn(kCount);
        scriptrt::vector<Ref<Unit>> units; // scanned: the units stay alive while listed
        for (int i = 0; i < kCount; ++i)
            units.push_back(scriptrt::New<Unit>());
        for (const Ref<Unit>& u : units)
        {
            ASSERT_FALSE(MonitorIsEntered(u.object()));
            MonitorEnter(u.object());
        }
        bool othersLocked = false;
        std::thread other([&] {
            ThreadAttachment attach;
            for (const Ref<Unit>& u : units)
                othersLocked |= MonitorTryEnter(u.object(), 0);
        });
        other.join();
        EXPECT_FALSE(othersLocked);
        for (const Ref<Unit>& u : units)
            MonitorExit(u.object());
        units.clear();
        CollectSeveral();
    }
}

TEST(Monitor, ContendedOwnershipExitByOtherThreadAndTimedEntry)
{
    Ref<Unit> gate = scriptrt::New<Unit>();
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            ThreadAttachment attach;
            for (int i = 0; i < 20000; ++i)
            {
                Lock outer(gate.object());
                Lock inner(gate.object()); // recursion under contention
                ++counter;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);

    MonitorEnter(gate.object());
    std::string thrown;
    std::atomic<bool> tried{false};
    std::atomic<bool> entered{false};
    std::thread stranger([&] {
        ThreadAttachment attach;
        try
        {
            MonitorExit(gate.object()); // not the owner
        }
        catch (...)
        {
            thrown = "raised";
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(MonitorTryEnter(gate.object(), 30));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
        tried = true;
        MonitorEnter(gate.object()); // blocks until the owner leaves
        entered = true;
        MonitorExit(gate.object());
    });
    // The owner keeps the monitor until the stranger's timed attempt is over, however late a busy
    // machine starts it, and a while longer for the blocking Enter.
    while (!tried)
        SleepFor(1000);
    SleepFor(20000);
    EXPECT_FALSE(entered);
    EXPECT_TRUE(MonitorIsEntered(gate.object()));
    MonitorExit(gate.object());
    stranger.join();
    EXPECT_EQ(thrown, "raised");
    EXPECT_TRUE(entered);
    EXPECT_FALSE(MonitorIsEntered(gate.object()));
}

// A monitor left held by a thread that ended stays held: a later thread (which the system may
// give the same thread handle) does not own it.
TEST(Monitor, AMonitorLeftHeldByAnEndedThreadIsNotOwnedByTheNextThread)
{
    Ref<Unit> gate = scriptrt::New<Unit>();
    std::thread([&] {
        ThreadAttachment attach;
        MonitorEnter(gate.object());
    }).join();
    for (int t = 0; t < 3; ++t)
    {
        bool owned = true;
        bool entered = true;
        std::thread([&] {
            ThreadAttachment attach;
            owned = MonitorIsEntered(gate.object());
            entered = MonitorTryEnter(gate.object(), 0);
        }).join();
        EXPECT_FALSE(owned) << t;
        EXPECT_FALSE(entered) << t;
    }
}

TEST(Monitor, RecursiveExclusiveAndWaitPulse)
{
    Ref<Unit> gate = scriptrt::New<Unit>();
    {
        Lock outer(gate.object());
        Lock inner(gate.object()); // recursive
        EXPECT_TRUE(MonitorIsEntered(gate.object()));
    }
    EXPECT_FALSE(MonitorIsEntered(gate.object()));

    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                Lock lock(gate.object());
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8000);

    // One producer hands items to a waiting consumer.
    int items = 0, consumed = 0;
    std::thread consumer([&] {
        for (int i = 0; i < 100; ++i)
        {
            Lock lock(gate.object());
            while (items == 0)
                MonitorWait(gate.object());
            --items;
            ++consumed;
            MonitorPulseAll(gate.object());
        }
    });
    for (int i = 0; i < 100; ++i)
    {
        Lock lock(gate.object());
        while (items > 0)
            MonitorWait(gate.object());
        ++items;
        MonitorPulseAll(gate.object());
    }
    consumer.join();
    EXPECT_EQ(consumed, 100);
    EXPECT_FALSE(MonitorTryEnter(gate.object(), 0) && (MonitorExit(gate.object()), false));
}

TEST(Monitor, TimedWaitAndTryEnterFromAnotherThread)
{
    Ref<Unit> gate = scriptrt::New<Unit>();
    MonitorEnter(gate.object());
    EXPECT_FALSE(MonitorWait(gate.object(), 10)); // nobody pulses: times out, still owned
    EXPECT_TRUE(MonitorIsEntered(gate.object()));
    bool got = true;
    std::thread other([&] { got = MonitorTryEnter(gate.object(), 0); });
    other.join();
    EXPECT_FALSE(got);
    MonitorExit(gate.object());
    std::thread again([&] {
        got = MonitorTryEnter(gate.object(), 1000);
        if (got)
            MonitorExit(gate.object());
    });
    again.join();
    EXPECT_TRUE(got);
}

namespace
{

// One box per value: its class is the value's, its value reads back exactly, and a second box of
// the same value is another object.
template<class T>
void ExpectBoxRoundTrip(T value, const char* text)
{
    SCOPED_TRACE(text);
    Ref<System::Object> a = Box(value);
    Ref<System::Object> b = Box(value);
    ASSERT_TRUE(a.object() && b.object());
    EXPECT_NE(a.object(), b.object());
    EXPECT_EQ(a->GetClassInfo(), ClassOf<T>());
    EXPECT_EQ(Unbox<T>(a), value);
    EXPECT_EQ(a->ToString()->ToUTF8(), text);
    EXPECT_TRUE(a->Equals(b));
}

} // namespace

TEST(Boxes, PrimitivesAndEnumsBoxWithTheirClassAndExactValue)
{
    // The extremes of every width: a zero-extended copy must not leak into the sign or neighbours.
    ExpectBoxRoundTrip(true, "True");
    ExpectBoxRoundTrip(char16_t(u'\xFFFF'), "\xEF\xBF\xBF");
    ExpectBoxRoundTrip(int8_t(-128), "-128");
    ExpectBoxRoundTrip(uint8_t(255), "255");
    ExpectBoxRoundTrip(int16_t(-32768), "-32768");
    ExpectBoxRoundTrip(uint16_t(65535), "65535");
    ExpectBoxRoundTrip(int32_t(INT32_MIN), "-2147483648");
    ExpectBoxRoundTrip(uint32_t(UINT32_MAX), "4294967295");
    ExpectBoxRoundTrip(int64_t(INT64_MIN), "-9223372036854775808");
    ExpectBoxRoundTrip(uint64_t(UINT64_MAX), "18446744073709551615");
    ExpectBoxRoundTrip(-1.5f, "-1.5");
    ExpectBoxRoundTrip(-2.25, "-2.25");
    ExpectBoxRoundTrip(Stance::Flee, "Flee");
    ExpectBoxRoundTrip(Tiny::One, "One");
}

TEST(Boxes, AThreadThatDetachedIsRefusedEvenWithObjectsLeftInItsCache)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    LogCapture log;
    bool boxedWhileAttached = false;
    bool refusedAfter = false;
    std::thread worker([&] {
        AttachCurrentThread();
        // Takes a run of box-sized objects; most of it is still there at the detach.
        boxedWhileAttached = Box(int32_t(1)).object() && Box(int64_t(2)).object() && scriptrt::New<Unit>().object() &&
                             String::FromUTF8("cached").object();
        DetachCurrentThread();
        refusedAfter = !Box(int32_t(3)).object() && !Box(Stance::Idle).object() && !scriptrt::New<Unit>().object() &&
                       !String::FromUTF8("refused").object();
    });
    worker.join();
    EXPECT_TRUE(boxedWhileAttached);
    EXPECT_TRUE(refusedAfter);
    EXPECT_TRUE(log.Contains("not attached to the script runtime"));
}

TEST(Boxes, AThreadThatAttachesAgainGetsFreshObjectsThatSurviveCollections)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    // Between the detach and the new attachment the collector runs without stopping the thread:
    // whatever the thread had cached then is garbage, and must not be handed out again.
    constexpr int kCount = 3000;
    using KeptList = scriptrt::vector<Ref<System::Object>>;
    auto* kept = new KeptList;
    std::atomic<int> step{0};
    bool attachedAgain = false;
    std::thread worker([&] {
        AttachCurrentThread();
        Box(int32_t(-1));
        scriptrt::New<Unit>();
        DetachCurrentThread();
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        attachedAgain = AttachCurrentThread() != nullptr;
        for (int i = 0; i < kCount; ++i)
        {
            kept->push_back(Box(int32_t(i)));
            Ref<Unit> u = scriptrt::New<Unit>();
            u->hitPoints = i;
            kept->push_back(u);
        }
        DetachCurrentThread();
    });
    while (step.load() != 1)
        std::this_thread::yield();
    GCCollect();
    for (int i = 0; i < 20000; ++i)
        Box(int32_t(-1)); // the worker's old cache would be handed out here too
    step = 2;
    worker.join();
    ASSERT_TRUE(attachedAgain);
    GCCollect();
    Churn(20000);
    for (int i = 0; i < 20000; ++i)
        Box(int32_t(-1));
    std::set<void*> seen;
    ASSERT_EQ(kept->size(), size_t(kCount) * 2);
    for (int i = 0; i < kCount; ++i)
    {
        Ref<System::Object> box = (*kept)[size_t(i) * 2];
        System::Object* unit = (*kept)[size_t(i) * 2 + 1].object();
        ASSERT_TRUE(box.object() && unit);
        EXPECT_EQ(Unbox<int32_t>(box), i);
        ASSERT_EQ(unit->GetClassInfo(), Unit::Class());
        EXPECT_EQ(static_cast<Unit*>(unit)->hitPoints, i);
        EXPECT_TRUE(seen.insert(box.object()).second && seen.insert(unit).second) << "one object handed out twice";
    }
    delete kept;
}

namespace
{
using Bytes = Ref<scriptrt::Array<uint8_t>>;

__attribute__((noinline)) Bytes PatternBytes(int seed)
{
    Bytes b = scriptrt::Array<uint8_t>::New(24);
    for (int k = 0; k < 24; ++k)
        b->data()[k] = uint8_t(seed + k);
    return b;
}

__attribute__((noinline)) void ChurnBytes(int count)
{
    for (int i = 0; i < count; ++i)
        memset(scriptrt::Array<uint8_t>::New(24)->data(), 0xEE, 24);
}
} // namespace

// Arrays of arrays hold references: each element takes a pointer and the collector scans them,
// whether they sit in a jagged array or in a list's storage.
TEST(GCContainers, ArraysHeldInArraysAndListsSurvive)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    StressScope stress(25);
    auto jagged = scriptrt::Array<Bytes>::New(100);
    auto list = System::Collections::Generic::List<Bytes>::New();
    EXPECT_EQ(jagged->ElementSize(), sizeof(void*));
    EXPECT_EQ(jagged->GetClassInfo()->elementClass->elementSize, sizeof(void*));
    for (int i = 0; i < 100; ++i)
    {
        jagged->data()[i] = PatternBytes(i);
        list->Add(PatternBytes(i + 1));
    }
    ChurnBytes(200);
    CollectSeveral();
    ChurnBytes(2000);
    ASSERT_EQ(list->get_Count(), 100);
    for (int i = 0; i < 100; ++i)
        for (int k = 0; k < 24; ++k)
        {
            ASSERT_EQ(jagged->data()[i]->data()[k], uint8_t(i + k)) << "jagged " << i;
            ASSERT_EQ(list->get_Item(i)->data()[k], uint8_t(i + 1 + k)) << "list " << i;
        }
}
