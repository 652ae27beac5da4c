#include "Runtime/Assets/Loading/PreloadManager.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Assets/Tests/AssetsTestClasses.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"

namespace
{
// What the operations did, in order, from both threads.
struct Journal
{
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }
    bool Has(const std::string& line)
    {
        for (const std::string& entry : Lines())
            if (entry == line)
                return true;
        return false;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

class TestOperation : public PreloadManagerOperation
{
public:
    TestOperation(Journal& journal, const char* name, int32_t priority = 0) : m_Journal(journal), m_Name(name)
    {
        SetPriority(priority);
    }

    void Perform() override
    {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0)
        {
            pthread_attr_getstacksize(&attributes, &stackSize);
            pthread_attr_destroy(&attributes);
        }
        m_Journal.Add(std::string("perform ") + m_Name);
    }
    bool IntegrateTimeSliced(int32_t budgetMs) override
    {
        budgets.push_back(budgetMs);
        frameStarts.push_back(m_FrameStart);
        frameBudgets.push_back(m_FrameBudgetMs);
        frameReserves.push_back(m_FrameReserveNs);
        if (m_FrameStart != 0 && lastWorkAgoNs != 0)
            m_LastWorkEnd = GetMonotonicTicks() - lastWorkAgoNs;
        return slicedDone.load();
    }
    void IntegrateMainThread() override
    {
        priorityWhileIntegrating = GetPreloadManager().GetThreadPriority();
        m_Journal.Add(std::string("integrate ") + m_Name);
    }
    bool GetAllowSceneActivation() override { return allowActivation.load(); }
    bool GetAllowParallelExecution() override { return allowParallel; }
    bool MustCompleteNextFrame() override { return mustCompleteNextFrame; }

    std::atomic<bool> allowActivation{true};
    std::atomic<bool> slicedDone{true};
    bool allowParallel = true;
    bool mustCompleteNextFrame = false;
    std::vector<int32_t> budgets;
    std::vector<uint64_t> frameStarts; // the frame each time-sliced step saw
    std::vector<int32_t> frameBudgets;
    std::vector<uint64_t> frameReserves;
    // Under a frame, the step reports that its last piece of work ended this long before it
    // returns (0: reports nothing).
    uint64_t lastWorkAgoNs = 0;
    int32_t priorityWhileIntegrating = -1;
    size_t stackSize = 0; // of the thread that performed it

private:
    Journal& m_Journal;
    const char* m_Name;
};

int s_ShortWaits = 0;

void NoWait(int32_t milliseconds)
{
    if (milliseconds == 10)
        ++s_ShortWaits;
}

uint64_t FrozenTicks()
{
    return 0;
}

uint64_t SameNanoseconds(uint64_t ticks)
{
    return ticks;
}

// Each test gets a fresh manager with a frozen clock and no real short waits; operations the test
// created are released at the end.
class PreloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DestroyPreloadManager();
        GetPreloadManager().SetShortWait(&NoWait);
        // The engine's procedural generation (which holds integration back while it runs) is not
        // what these steps are about: the program's start-up may have installed it.
        generation = PreloadManager::GetGenerationHooks();
        PreloadManager::SetGenerationHooks(nullptr);
    }
    void TearDown() override
    {
        PreloadManager::SetGenerationHooks(generation);
        DestroyPreloadManager();
        for (TestOperation* operation : created)
            operation->Release();
    }
    const PreloadGenerationHooks* generation = nullptr;
    TestOperation* Make(const char* name, int32_t priority = 0)
    {
        created.push_back(new TestOperation(journal, name, priority));
        return created.back();
    }
    // Runs steps until `condition` holds. The limit only turns a hang into a failure: a busy
    // machine may keep the preload thread waiting far longer than the work takes.
    template<class Condition>
    bool StepUntil(Condition condition, bool completing = false)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (completing)
                GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    Journal journal;
    std::vector<TestOperation*> created;
};

TEST(LoadingTimeBudget, IsChosenByTheBackgroundLoadingPriority)
{
    const struct
    {
        int32_t priority;
        int32_t budget;
    } cases[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {7, 4}, {-1, 4}};
    for (const auto& entry : cases)
        EXPECT_EQ(LoadingTimeBudget(entry.priority), entry.budget) << entry.priority;
}

TEST_F(PreloadManagerTest, PerformsTheHighestPriorityFirstAndTheEarliestOnTies)
{
    GetPreloadManager().AddToQueue(Make("low", 0));
    GetPreloadManager().AddToQueue(Make("first high", 5));
    GetPreloadManager().AddToQueue(Make("second high", 5));
    GetPreloadManager().WaitForAllOperations();

    std::vector<std::string> performed;
    for (const std::string& line : journal.Lines())
        if (line.rfind("perform ", 0) == 0)
            performed.push_back(line);
    EXPECT_EQ(performed, (std::vector<std::string>{"perform first high", "perform second high", "perform low"}));
    for (TestOperation* operation : created)
    {
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(operation->GetReferenceCount(), 1); // the queue's reference is gone
    }
}

// Deep object graphs are read recursively on the preload thread; the waits between the steps of
// WaitForAllOperations are the injected ones, not real sleeps.
TEST_F(PreloadManagerTest, ThePreloadThreadHasAtLeastOneMebibyteOfStackAndWaitsAreInjected)
{
    s_ShortWaits = 0;
    TestOperation* operation = Make("deep");
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_GE(operation->stackSize, size_t(1024 * 1024));
    EXPECT_GE(s_ShortWaits, 1);
}

TEST_F(PreloadManagerTest, AnOutOfRangePriorityIntegratesWithTheDefaultBudget)
{
    PreloadManager& manager = GetPreloadManager();
    manager.SetClock(&FrozenTicks, &SameNanoseconds);
    for (int32_t priority : {7, -1})
    {
        manager.SetThreadPriority(priority);
        TestOperation* operation = Make("op");
        manager.AddToQueue(operation);
        ASSERT_TRUE(StepUntil([&] { return operation->IsDone(); }, true));
        ASSERT_FALSE(operation->budgets.empty());
        EXPECT_EQ(operation->budgets.back(), 4) << priority;
    }
}

// The per-frame update hands its time-sliced steps its own start and the whole frame's budget;
// a step run on its own, or under a test's clock, gets no frame.
TEST_F(PreloadManagerTest, TheFrameUpdateHandsItsStepsTheFramesStartAndBudget)
{
    PreloadManager& manager = GetPreloadManager();
    TestOperation* operation = Make("op");
    operation->slicedDone = false;
    manager.AddToQueue(operation);
    manager.UpdatePreloadingSingleStep(0, 10); // starts the thread
    ASSERT_TRUE(StepUntil([&] { return journal.Has("perform op"); }));
    manager.UpdatePreloadingSingleStep(0, 10); // a step on its own
    ASSERT_FALSE(operation->frameStarts.empty());
    EXPECT_EQ(operation->frameStarts.back(), 0u);

    const uint64_t before = GetMonotonicTicks();
    manager.UpdatePreloading();
    const uint64_t after = GetMonotonicTicks();
    EXPECT_GE(operation->frameStarts.back(), before);
    EXPECT_LE(operation->frameStarts.back(), after);
    EXPECT_EQ(operation->frameBudgets.back(), LoadingTimeBudget(manager.GetThreadPriority()));
    EXPECT_EQ(operation->m_FrameStart, 0u);

    manager.SetClock(&FrozenTicks, &SameNanoseconds);
    manager.UpdatePreloading();
    EXPECT_EQ(operation->frameStarts.back(), 0u);
    operation->slicedDone = true;
    ASSERT_TRUE(StepUntil([&] { return operation->IsDone(); }, true));
}

// A step under a frame leaves the end of the budget to the update's own ending: at least a
// tenth of a percent of the budget, else twice the longest recent time between a step's last
// piece of work and its return, fading by an eighth a frame and never above a 64th of the budget.
TEST_F(PreloadManagerTest, AFramesStepLeavesAReserveLearnedFromHowLongStepsTakeToReturn)
{
    PreloadManager& manager = GetPreloadManager();
    manager.SetThreadPriority(4); // a budget of 50 ms: room for a slow machine's returns
    TestOperation* operation = Make("op");
    operation->slicedDone = false;
    manager.AddToQueue(operation);
    manager.UpdatePreloadingSingleStep(0, 10); // starts the thread
    ASSERT_TRUE(StepUntil([&] { return journal.Has("perform op"); }));
    const uint64_t budgetNs = uint64_t(LoadingTimeBudget(4)) * 1000000u;
    const uint64_t bound = budgetNs / 64;

    manager.UpdatePreloadingSingleStep(0, 10); // a step on its own: no frame, no reserve
    EXPECT_EQ(operation->frameReserves.back(), 0u);
    manager.UpdatePreloading();
    EXPECT_EQ(operation->frameReserves.back(), budgetNs / 1000);

    // Runs a frame whose step reports its last work that long before returning, then one whose
    // step reports nothing; gives the reserve the second was handed.
    auto frameAfterReporting = [&](uint64_t lastWorkAgoNs) {
        operation->lastWorkAgoNs = lastWorkAgoNs;
        manager.UpdatePreloading();
        operation->lastWorkAgoNs = 0;
        manager.UpdatePreloading();
        return operation->frameReserves.back();
    };
    const uint64_t learned = frameAfterReporting(bound / 4);
    EXPECT_GE(learned, bound / 2);
    EXPECT_LT(learned, bound);
    // Nothing reported: nothing learned, nothing faded.
    EXPECT_EQ(frameAfterReporting(0), learned);
    // A short ending: the longer one fades.
    EXPECT_EQ(frameAfterReporting(1000), learned - learned / 8);
    // An interrupt's length: bounded.
    EXPECT_EQ(frameAfterReporting(budgetNs), bound);

    // Under a test's clock there is no frame and nothing is learned.
    manager.SetClock(&FrozenTicks, &SameNanoseconds);
    manager.UpdatePreloading();
    EXPECT_EQ(operation->frameReserves.back(), 0u);
    operation->slicedDone = true;
    ASSERT_TRUE(StepUntil([&] { return operation->IsDone(); }, true));
}

TEST_F(PreloadManagerTest, AnEmptyIntegrationListGivesFalseButStartsTheThreadForQueuedWork)
{
    PreloadManager& manager = GetPreloadManager();
    EXPECT_FALSE(manager.UpdatePreloadingSingleStep(0, 10));
    EXPECT_FALSE(manager.IsThreadRunning());
    TestOperation* operation = Make("op");
    operation->slicedDone = false;
    manager.AddToQueue(operation);
    manager.UpdatePreloadingSingleStep(0, 10);
    EXPECT_TRUE(manager.IsThreadRunning());
    EXPECT_TRUE(StepUntil([&] { return journal.Has("perform op"); }));
    operation->slicedDone = true;
}

TEST_F(PreloadManagerTest, AnOperationNotAllowedToActivateHoldsBackEverythingBehindIt)
{
    PreloadManager& manager = GetPreloadManager();
    TestOperation* scene = Make("scene");
    TestOperation* behind = Make("behind");
    scene->allowActivation = false;
    manager.AddToQueue(scene);
    manager.AddToQueue(behind);
    ASSERT_TRUE(StepUntil([&] {
        manager.UpdatePreloadingSingleStep(0, 10);
        return behind->GetStatus() == PreloadManagerOperation::kStatusPerformed;
    }));
    for (int frame = 0; frame < 5; ++frame)
        manager.UpdatePreloading();
    EXPECT_FALSE(scene->IsDone());
    EXPECT_FALSE(behind->IsDone());

    // A frame's time budget may run out between the two when the machine is busy; what matters is
    // that the one behind never completes before the scene.
    scene->allowActivation = true;
    ASSERT_TRUE(StepUntil([&] {
        manager.UpdatePreloading();
        EXPECT_TRUE(scene->IsDone() || !behind->IsDone());
        return behind->IsDone();
    }));
    EXPECT_TRUE(scene->IsDone());
}

TEST_F(PreloadManagerTest, WaitingForAllOperationsWaivesTheActivationCondition)
{
    PreloadManager& manager = GetPreloadManager();
    TestOperation* scene = Make("scene");
    scene->allowActivation = false;
    manager.AddToQueue(scene);
    manager.AddToQueue(Make("behind"));
    manager.WaitForAllOperations();
    EXPECT_TRUE(scene->IsDone());
    EXPECT_TRUE(created[1]->IsDone());
}

TEST_F(PreloadManagerTest, StoppingCompletesWhatTheThreadTookEvenWithoutActivation)
{
    PreloadManager& manager = GetPreloadManager();
    TestOperation* scene = Make("scene");
    scene->allowActivation = false;
    manager.AddToQueue(scene);
    ASSERT_TRUE(StepUntil([&] {
        manager.UpdatePreloadingSingleStep(0, 10);
        return scene->GetStatus() == PreloadManagerOperation::kStatusPerformed;
    }));
    manager.Stop();
    EXPECT_TRUE(scene->IsDone());
    EXPECT_FALSE(manager.IsThreadRunning());
}

TEST_F(PreloadManagerTest, ASerialOperationKeepsTheThreadIdleUntilTheMainThreadCompletedIt)
{
    PreloadManager& manager = GetPreloadManager();
    TestOperation* serial = Make("serial");
    serial->allowParallel = false;
    serial->slicedDone = false; // the main thread cannot complete it yet
    TestOperation* next = Make("next");
    manager.AddToQueue(serial);
    manager.AddToQueue(next);
    ASSERT_TRUE(StepUntil([&] {
        manager.UpdatePreloadingSingleStep(0, 10);
        return serial->GetStatus() == PreloadManagerOperation::kStatusPerformed;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(journal.Has("perform next"));

    serial->slicedDone = true;
    EXPECT_TRUE(manager.UpdatePreloadingSingleStep(0, 10));
    ASSERT_TRUE(StepUntil([&] { return next->IsDone(); }, true));
    const std::vector<std::string> lines = journal.Lines();
    EXPECT_EQ(lines,
              (std::vector<std::string>{"perform serial", "integrate serial", "perform next", "integrate next"}));
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameCompletesEverythingAtPriorityFourThenRestores)
{
    PreloadManager& manager = GetPreloadManager();
    manager.SetThreadPriority(1);
    TestOperation* urgent = Make("urgent");
    urgent->mustCompleteNextFrame = true;
    manager.AddToQueue(Make("a"));
    manager.AddToQueue(urgent);
    manager.AddToQueue(Make("b"));
    manager.UpdatePreloading();
    for (TestOperation* operation : created)
    {
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(operation->priorityWhileIntegrating, 4);
    }
    EXPECT_EQ(manager.GetThreadPriority(), 1);
}

struct CallbackCounts
{
    int callbacks = 0;
    int cleanups = 0;
    Object* owner = nullptr;
};

void CountCallback(Object* owner, void* userData)
{
    static_cast<CallbackCounts*>(userData)->callbacks++;
    static_cast<CallbackCounts*>(userData)->owner = owner;
}

void CountCleanup(void* userData)
{
    static_cast<CallbackCounts*>(userData)->cleanups++;
}

TEST_F(PreloadManagerTest, StopCancelsQueuedOperationsAndTheThreadStartsAgainForNewWork)
{
    PreloadManager& manager = GetPreloadManager();
    CallbackCounts counts[3];
    for (CallbackCounts& count : counts)
    {
        TestOperation* operation = Make("queued");
        AsyncOperation::SetCompletionCallback(operation, &CountCallback, nullptr, &count, &CountCleanup);
        manager.AddToQueue(operation);
    }
    manager.Stop();
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(counts[i].callbacks, 0);
        EXPECT_EQ(counts[i].cleanups, 1);
        EXPECT_FALSE(created[i]->IsDone());
        EXPECT_EQ(created[i]->GetReferenceCount(), 1);
    }
    EXPECT_EQ(manager.GetQueuedCount(), 0u);
    EXPECT_TRUE(journal.Lines().empty());

    CallbackCounts later;
    TestOperation* again = Make("again");
    AsyncOperation::SetCompletionCallback(again, &CountCallback, nullptr, &later, &CountCleanup);
    manager.AddToQueue(again);
    manager.WaitForAllOperations();
    EXPECT_TRUE(again->IsDone());
    EXPECT_EQ(later.callbacks, 1);
    EXPECT_EQ(later.cleanups, 1);

    // A second stop with the thread running completes what it took and stops it.
    manager.Stop();
    EXPECT_FALSE(manager.IsThreadRunning());
}

TEST_F(PreloadManagerTest, TheCallbackRunsOnlyWhileItsOwnerExistsAndTheCleanUpAlways)
{
    PreloadManager& manager = GetPreloadManager();
    for (bool destroyOwner : {false, true})
    {
        Object* owner = Object::Produce(TypeOf<assets_test::Material>(), 0, kMemBaseObject, kCreateObjectDefault);
        CallbackCounts counts;
        TestOperation* operation = Make("owned");
        AsyncOperation::SetCompletionCallback(operation, &CountCallback, owner, &counts, &CountCleanup);
        if (destroyOwner)
            Object::Destroy(owner);
        manager.AddToQueue(operation);
        manager.WaitForAllOperations();
        EXPECT_EQ(counts.callbacks, destroyOwner ? 0 : 1);
        EXPECT_EQ(counts.cleanups, 1);
        if (!destroyOwner)
        {
            EXPECT_EQ(counts.owner, owner);
            Object::Destroy(owner);
        }
    }
}
} // namespace
