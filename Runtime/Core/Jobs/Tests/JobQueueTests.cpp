#include "Runtime/Core/Jobs/JobQueue.h"

#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Jobs/Tests/JobTestHelpers.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
class JobQueueTest : public testing::Test
{
protected:
    void SetUp() override { StartLikeThePlayer(); }
    void TearDown() override { DestroyJobQueue(); }
    static void CreateEngineQueue(int32_t workers) { CreateJobQueue("Quellin Job System", "Worker Thread", workers); }
};

void CountUp(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

// A job that stamps when it started and finished on a shared clock.
struct Step
{
    std::atomic<int>* clock;
    int started = -1;
    int finished = -1;

    static void Run(void* data)
    {
        Step* step = static_cast<Step*>(data);
        step->started = step->clock->fetch_add(1);
        for (int i = 0; i < 200; ++i)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        step->finished = step->clock->fetch_add(1);
    }
};

int CountThreadsNamed(const char* name)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ++count;
    }
    closedir(tasks);
    return count;
}
}

// --- dependencies ----------------------------------------------------------------------------

TEST_F(JobQueueTest, DependencyChainRunsInOrder)
{
    struct Case
    {
        int32_t workers;
        int32_t kind;
    };
    const Case cases[] = {{1, JobQueue::kKindWorkers},
                          {1, JobQueue::kKindImmediate},
                          {3, JobQueue::kKindWorkers},
                          {3, JobQueue::kKindImmediate}};
    for (const Case& c : cases)
    {
        CreateEngineQueue(c.workers);
        for (int round = 0; round < 200; ++round)
        {
            std::atomic<int> clock{0};
            Step a{&clock}, b{&clock}, cStep{&clock};
            JobFence fa, fb, fc;
            ScheduleJob(fa, Step::Run, &a, c.kind);
            ScheduleJobDepends(fb, Step::Run, &b, fa, c.kind);
            ScheduleJobDepends(fc, Step::Run, &cStep, fb, c.kind);
            WaitForJobFence(fc);
            ASSERT_LT(a.finished, b.started) << "workers " << c.workers << " kind " << c.kind << " round " << round;
            ASSERT_LT(b.finished, cStep.started) << "workers " << c.workers << " kind " << c.kind;
            EXPECT_TRUE(IsFenceDone(fa));
            EXPECT_TRUE(IsFenceDone(fb));
            EXPECT_FALSE(fc.HasGroup()) << "waiting clears the fence";
        }
        DestroyJobQueue();
    }
}

TEST_F(JobQueueTest, ChainScheduledBehindARunningJobStartsOnlyWhenItCompletes)
{
    const int32_t kinds[] = {JobQueue::kKindWorkers, JobQueue::kKindImmediate};
    for (int32_t kind : kinds)
    {
        CreateEngineQueue(1);
        Gate gate;
        JobFence held;
        ScheduleJob(held, Gate::Hold, &gate);
        ASSERT_TRUE(SpinUntil([&] { return gate.started.load(); })); // the only worker is busy

        std::atomic<int> clock{0};
        Step a{&clock}, b{&clock}, c{&clock};
        JobFence fa, fb, fc;
        ScheduleJobDepends(fa, Step::Run, &a, held, kind);
        ScheduleJobDepends(fb, Step::Run, &b, fa, kind);
        ScheduleJobDepends(fc, Step::Run, &c, fb, kind);

        // Opened only once the main thread is inside its wait, so that the wait itself starts
        // the pending groups and places them behind the held job.
        std::thread opener([&] {
            SpinUntil([&] { return IsFenceRunning(fc) || IsFenceDone(fc); });
            gate.Open();
        });
        WaitForJobFence(fc);
        opener.join();
        EXPECT_TRUE(gate.finished.load());
        EXPECT_EQ(a.started, 0) << "kind " << kind;
        EXPECT_LT(a.finished, b.started) << "kind " << kind;
        EXPECT_LT(b.finished, c.started) << "kind " << kind;
        DestroyJobQueue();
    }
}

// --- for-each --------------------------------------------------------------------------------

namespace
{
struct ForEachRecord
{
    std::atomic<int> perIndex[128];
    std::atomic<int> combines{0};
    std::atomic<bool> combineSawAll{true};
    int count = 0;

    explicit ForEachRecord(int n) : count(n)
    {
        for (std::atomic<int>& i : perIndex)
            i = 0;
    }
    static void Element(void* data, uint32_t index) { static_cast<ForEachRecord*>(data)->perIndex[index]++; }
    static void Combine(void* data)
    {
        ForEachRecord* r = static_cast<ForEachRecord*>(data);
        for (int i = 0; i < r->count; ++i)
            if (r->perIndex[i] != 1)
                r->combineSawAll = false;
        r->combines++;
    }
};
}

TEST_F(JobQueueTest, ForEachRunsEveryIndexOnceThenCombineOnce)
{
    CreateEngineQueue(3);
    const int counts[] = {1, 2, 7, 128};
    for (int count : counts)
    {
        for (int round = 0; round < 50; ++round)
        {
            ForEachRecord record(count);
            JobFence fence;
            ScheduleJobForEach(fence, ForEachRecord::Element, &record, count, ForEachRecord::Combine, round & 1);
            WaitForJobFence(fence);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(record.perIndex[i].load(), 1) << "count " << count << " index " << i;
            ASSERT_EQ(record.combines.load(), 1) << "count " << count;
            ASSERT_TRUE(record.combineSawAll.load()) << "combine ran before every element job, count " << count;
        }
    }
}

TEST_F(JobQueueTest, ForEachOfNothingGivesAnEmptyFenceAndNoCombine)
{
    CreateEngineQueue(1);
    ForEachRecord record(0);
    std::atomic<int> ran{0};
    JobFence fence;
    ScheduleJob(fence, CountUp, &ran); // the fence held a group: waited for and cleared
    ScheduleJobForEach(fence, ForEachRecord::Element, &record, 0, ForEachRecord::Combine);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(fence.HasGroup());
    EXPECT_TRUE(IsFenceDone(fence));
    EXPECT_EQ(record.combines.load(), 0);
}

TEST_F(JobQueueTest, DifferentJobsRunOnceEachAndACountOfZeroLeavesTheFence)
{
    CreateEngineQueue(2);
    std::atomic<int> first{0}, second{0};
    const JobDescription jobs[] = {{CountUp, &first}, {CountUp, &second}, {CountUp, &second}};
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, jobs, 3);
    const JobFence scheduled = fence;
    ScheduleDifferentJobsConcurrent(fence, jobs, 0);
    EXPECT_EQ(fence.group, scheduled.group);
    EXPECT_EQ(fence.version, scheduled.version);
    WaitForJobFence(fence);
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), 2);
}

// --- fences and recycled groups --------------------------------------------------------------

TEST_F(JobQueueTest, AnOldFenceOfARecycledGroupReportsDone)
{
    // No workers: everything runs on this thread, so the pool hands the same record back.
    JobQueue queue(0, 262144, -1, 0, "Test Queue", "Worker Thread");
    std::atomic<int> ran{0};
    JobFence old = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                           JobQueue::kKindImmediate);
    EXPECT_FALSE(IsFenceDone(old));
    queue.WaitForJobGroup(old.group, old.version);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(IsFenceDone(old));

    JobFence reused = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                              JobQueue::kKindImmediate);
    ASSERT_EQ(reused.group, old.group);
    EXPECT_EQ(reused.version, old.version + 2);
    EXPECT_FALSE(IsFenceDone(reused));
    EXPECT_TRUE(IsFenceDone(old));
    queue.WaitForJobGroup(reused.group, reused.version);
    EXPECT_TRUE(IsFenceDone(reused));
    EXPECT_EQ(ran.load(), 2);
}

TEST_F(JobQueueTest, AQueuedGroupIsRecycledOnlyOnceItLeftTheQueue)
{
    JobQueue queue(0, 262144, -1, 0, "Test Queue", "Worker Thread");
    std::atomic<int> ran{0};
    JobFence first = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                             JobQueue::kKindWorkers);
    EXPECT_FALSE(IsFenceDone(first)) << "pending";
    queue.WaitForJobGroup(first.group, first.version); // started and run here
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(IsFenceDone(first));

    // Its node is still queued: the record must not be handed out yet.
    JobFence second = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                              JobQueue::kKindImmediate);
    EXPECT_NE(second.group, first.group);
    queue.WaitForJobGroup(second.group, second.version);

    EXPECT_TRUE(queue.ExecuteOneJob()) << "dequeues the finished group and lets it go";
    EXPECT_EQ(ran.load(), 2) << "a finished group does not run again";
    EXPECT_FALSE(queue.ExecuteOneJob());
    JobFence third = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                             JobQueue::kKindImmediate);
    EXPECT_EQ(third.group, first.group);
    EXPECT_TRUE(IsFenceDone(first));
    queue.WaitForJobGroup(third.group, third.version);
}

TEST_F(JobQueueTest, RecordsAThreadFinishedWithReachThePoolWhenItEnds)
{
    // No workers: a helper thread runs the job, so the group's record is finished with there.
    JobQueue queue(0, 262144, -1, 0, "Test Queue", "Worker Thread");
    std::atomic<int> ran{0};
    JobFence fence = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                             JobQueue::kKindImmediate);
    JobGroup* const record = fence.group;
    std::thread helper([&queue] { EXPECT_TRUE(queue.ExecuteOneJob()); });
    helper.join();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(IsFenceDone(fence));

    // The helper kept the record for its own next groups; ending, it handed it over.
    JobFence next = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                            JobQueue::kKindImmediate);
    EXPECT_EQ(next.group, record);
    EXPECT_TRUE(IsFenceDone(fence)) << "the old fence stays done";
    queue.WaitForJobGroup(next.group, next.version);
    EXPECT_EQ(ran.load(), 2);
}

TEST_F(JobQueueTest, AJobWhoseClaimIsGivenBackWhileItRunsRecyclesItsGroupOnce)
{
    // The waiting thread claims the group in its ring slot and runs its job; the job waits for
    // a group of another queue, so the claim goes back to the pops, and a pop on another
    // thread finds the group started and lets its slot's reference go before the job ends.
    JobQueue queue(0, 262144, -1, 0, "Test Queue", "Worker Thread");
    JobQueue other(0, 262144, -1, 0, "Other Queue", "Worker Thread");
    std::atomic<int> ran{0};
    struct Nested
    {
        JobQueue* queue;
        JobQueue* other;
        std::atomic<int>* ran;
        bool popped = false;
        static void Run(void* data)
        {
            Nested* nested = static_cast<Nested*>(data);
            JobFence inner =
                nested->other->ScheduleSingleJob(CountUp, nested->ran, nested->other->GetSentinelGroup(),
                                                 nested->other->GetSentinelVersion(), JobQueue::kKindWorkers);
            nested->other->WaitForJobGroup(inner.group, inner.version);
            std::thread([nested] { nested->popped = nested->queue->ExecuteOneJob(); }).join();
            nested->ran->fetch_add(1);
        }
    } nested{&queue, &other, &ran};
    JobFence fence = queue.ScheduleSingleJob(Nested::Run, &nested, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                             JobQueue::kKindWorkers);
    JobGroup* const record = fence.group;
    queue.WaitForJobGroup(fence.group, fence.version);
    EXPECT_TRUE(nested.popped) << "the slot was handed back to the pops";
    EXPECT_EQ(ran.load(), 2);
    EXPECT_TRUE(IsFenceDone(fence));
    EXPECT_FALSE(queue.ExecuteOneJob());

    // Recycled once: it serves one new group, and a second group in flight gets another record.
    JobFence first = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                             JobQueue::kKindWorkers);
    JobFence second = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                              JobQueue::kKindWorkers);
    EXPECT_EQ(first.group, record);
    EXPECT_NE(second.group, record);
    queue.WaitForJobGroup(first.group, first.version);
    queue.WaitForJobGroup(second.group, second.version);
    EXPECT_EQ(ran.load(), 4);
    EXPECT_EQ(queue.GetPendingJobs(), 0);
}

// --- who waits how ----------------------------------------------------------------------------

TEST_F(JobQueueTest, MainThreadWaitBlocksAndIsWokenByTheCompletion)
{
    CreateEngineQueue(1);
    for (int round = 0; round < 20; ++round)
    {
        Gate gate;
        JobFence fence;
        ScheduleJob(fence, Gate::Hold, &gate);
        ASSERT_TRUE(SpinUntil([&] { return gate.started.load(); })); // a worker holds the only job

        std::atomic<bool> sawWaiter{false};
        const JobFence watched = fence;
        std::thread opener([&] {
            // The main thread's waiter entry in the group: it is about to block or blocked.
            sawWaiter = SpinUntil([&] { return HasWaitersAttached(watched); });
            gate.Open();
        });
        WaitForJobFence(fence);
        opener.join();
        EXPECT_TRUE(sawWaiter.load());
        EXPECT_TRUE(gate.finished.load());
        EXPECT_TRUE(IsFenceDone(watched));
    }
}

TEST_F(JobQueueTest, OtherWaitingThreadsNeverBlock)
{
    CreateEngineQueue(1);
    Gate gate;
    JobFence fence;
    ScheduleJob(fence, Gate::Hold, &gate);
    ASSERT_TRUE(SpinUntil([&] { return gate.started.load(); }));

    std::atomic<bool> waiting{false};
    std::thread other([&] {
        JobFence copy = fence;
        waiting = true;
        WaitForJobFence(copy);
    });
    ASSERT_TRUE(SpinUntil([&] { return waiting.load(); }));
    const bool attached = SeenWithin([&] { return HasWaitersAttached(fence); }, std::chrono::milliseconds(150));
    gate.Open();
    other.join();
    EXPECT_FALSE(attached) << "a thread other than the main thread put a waiter entry in the group";
    WaitForJobFence(fence);
}

TEST_F(JobQueueTest, AWaitingThreadRunsTheJobsItWaitsFor)
{
    const bool onMainThread[] = {true, false};
    for (bool main : onMainThread)
    {
        CreateEngineQueue(1);
        Gate gate;
        JobFence held;
        ScheduleJob(held, Gate::Hold, &gate);
        ASSERT_TRUE(SpinUntil([&] { return gate.started.load(); })); // the only worker is busy

        struct Record
        {
            std::atomic<int> ranElsewhere{0};
            std::atomic<int> ran{0};
            pthread_t waiter;
            static void Element(void* data, uint32_t)
            {
                Record* r = static_cast<Record*>(data);
                if (!pthread_equal(pthread_self(), r->waiter))
                    r->ranElsewhere++;
                r->ran++;
            }
        } record;

        JobFence work;
        ScheduleJobForEach(work, Record::Element, &record, 32, nullptr);
        auto waitAndRelease = [&] {
            record.waiter = pthread_self();
            WaitForJobFence(work);
            gate.Open();
        };
        if (main)
        {
            waitAndRelease();
        }
        else
        {
            // The waiter is named before the jobs can run: no job runs before the wait.
            std::thread other(waitAndRelease);
            other.join();
        }
        EXPECT_EQ(record.ran.load(), 32);
        EXPECT_EQ(record.ranElsewhere.load(), 0) << (main ? "main thread" : "other thread");
        WaitForJobFence(held);
        DestroyJobQueue();
    }
}

// A group of the waited-for kind wakes no sleeping worker: the thread that waits for it starts it.
// A kind-0 group scheduled the same way wakes one, which runs it.
TEST_F(JobQueueTest, AWaitedForGroupIsLeftToItsWaiterWhileAWorkersGroupWakesAWorker)
{
    struct Case
    {
        int32_t kind;
        bool runByWorker;
    };
    const Case cases[] = {{JobQueue::kKindWaitedFor, false}, {JobQueue::kKindWorkers, true}};
    for (const Case& c : cases)
    {
        CreateEngineQueue(2);
        JobQueue* queue = GetJobQueue();
        ASSERT_TRUE(SpinUntil([&] { return queue->GetSleepingWorkers() == queue->GetWorkerCount(); }));
        struct Record
        {
            std::atomic<int> ran{0};
            std::atomic<bool> onWaiter{false};
            pthread_t waiter;
            static void Run(void* data)
            {
                Record* r = static_cast<Record*>(data);
                r->onWaiter = pthread_equal(pthread_self(), r->waiter) != 0;
                r->ran++;
            }
        } record;
        record.waiter = pthread_self();
        const JobFence fence = queue->ScheduleSingleJob(Record::Run, &record, queue->GetSentinelGroup(),
                                                        queue->GetSentinelVersion(), c.kind);
        if (c.runByWorker)
            EXPECT_TRUE(SpinUntil([&] { return record.ran.load() == 1; })) << "kind " << c.kind;
        else
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(record.ran.load(), 0) << "kind " << c.kind;
        }
        queue->WaitForJobGroup(fence.group, fence.version);
        EXPECT_EQ(record.ran.load(), 1) << "kind " << c.kind;
        EXPECT_EQ(record.onWaiter.load(), !c.runByWorker) << "kind " << c.kind;
        DestroyJobQueue();
    }
}

// Scheduling wakes one sleeping worker; each worker that finds jobs still queued wakes the next.
// Work whose jobs each hold until three threads run them at once finishes only when the woken
// workers woke others (nobody waits for it, so the scheduling thread does not help): one group of
// many for-each jobs, many single-job groups, and a batch of groups handed over at once.
TEST_F(JobQueueTest, WorkersWokenOneByOneStillShareManyQueuedJobs)
{
    struct Record
    {
        std::atomic<int> inside{0};
        std::atomic<int> mostInside{0};
        std::atomic<bool> release{false};
        static void Hold(Record* r)
        {
            const int now = ++r->inside;
            int most = r->mostInside.load();
            while (now > most && !r->mostInside.compare_exchange_weak(most, now))
            {
            }
            SpinUntil([&] { return r->mostInside.load() >= 3 || r->release.load(); });
            --r->inside;
        }
        static void Element(void* data, uint32_t) { Hold(static_cast<Record*>(data)); }
        static void Single(void* data) { Hold(static_cast<Record*>(data)); }
    };
    enum Schedule
    {
        kForEach,
        kSingles,
        kBatch
    };
    const Schedule schedules[] = {kForEach, kSingles, kBatch};
    const int kJobs = 12;
    for (Schedule schedule : schedules)
    {
        CreateEngineQueue(4);
        JobQueue* queue = GetJobQueue();
        ASSERT_TRUE(SpinUntil([&] { return queue->GetSleepingWorkers() == queue->GetWorkerCount(); }));
        Record record;
        std::vector<JobFence> fences(kJobs);
        if (schedule == kForEach)
        {
            ScheduleJobForEach(fences[0], Record::Element, &record, kJobs, nullptr);
        }
        else if (schedule == kSingles)
        {
            for (JobFence& fence : fences)
                ScheduleJob(fence, Record::Single, &record);
        }
        else
        {
            JobBatchDispatcher dispatcher;
            for (JobFence& fence : fences)
                dispatcher.ScheduleJobDepends(fence, Record::Single, &record, JobFence());
            dispatcher.KickJobs();
        }
        EXPECT_TRUE(SpinUntil([&] { return record.mostInside.load() >= 3; }, 10.0))
            << "schedule " << schedule << ": at most " << record.mostInside.load() << " threads ran the jobs at once";
        record.release = true;
        for (JobFence& fence : fences)
            WaitForJobFence(fence);
        DestroyJobQueue();
    }
}

// The thread that waits for a group left to it runs a single job left over itself: a group of two
// jobs wakes nobody. With more left over it wakes a worker, which takes some of them (each job the
// waiter runs holds until one ran elsewhere).
TEST_F(JobQueueTest, AWaitedForGroupWakesAWorkerOnlyForMoreThanOneJobLeftOver)
{
    struct Case
    {
        int32_t jobs;
        bool sharedWithAWorker;
    };
    const Case cases[] = {{1, false}, {2, false}, {8, true}};
    for (const Case& c : cases)
    {
        CreateEngineQueue(2);
        JobQueue* queue = GetJobQueue();
        ASSERT_TRUE(SpinUntil([&] { return queue->GetSleepingWorkers() == queue->GetWorkerCount(); }));
        struct Record
        {
            pthread_t waiter;
            bool holdOnWaiter = false;
            std::atomic<int> ran{0};
            std::atomic<int> ranElsewhere{0};
            static void Element(void* data, uint32_t)
            {
                Record* r = static_cast<Record*>(data);
                if (!pthread_equal(pthread_self(), r->waiter))
                    ++r->ranElsewhere;
                else if (r->holdOnWaiter)
                    SpinUntil([&] { return r->ranElsewhere.load() > 0; }, 10.0);
                ++r->ran;
            }
        } record;
        record.waiter = pthread_self();
        record.holdOnWaiter = c.sharedWithAWorker;
        JobFence fence;
        ScheduleJobForEach(fence, Record::Element, &record, c.jobs, nullptr, JobQueue::kKindWaitedFor);
        WaitForJobFence(fence);
        EXPECT_EQ(record.ran.load(), c.jobs) << c.jobs << " jobs";
        if (c.sharedWithAWorker)
            EXPECT_GT(record.ranElsewhere.load(), 0) << c.jobs << " jobs";
        else
            EXPECT_EQ(record.ranElsewhere.load(), 0) << c.jobs << " jobs";
        DestroyJobQueue();
    }
}

// --- main-thread groups -----------------------------------------------------------------------

TEST_F(JobQueueTest, MainThreadGroupsRunOnlyOnTheMainThread)
{
    CreateEngineQueue(2);
    struct Record
    {
        std::atomic<int> runs{0};
        std::atomic<bool> onMain{true};
        std::atomic<int>* clock;
        int at = -1;
        static void Run(void* data)
        {
            Record* r = static_cast<Record*>(data);
            if (!Thread::CurrentThreadIsMainThread())
                r->onMain = false;
            r->at = r->clock->fetch_add(1);
            r->runs++;
        }
    };
    std::atomic<int> clock{0};
    Record mainJob, dependant;
    mainJob.clock = dependant.clock = &clock;

    JobFence onMain, after;
    ScheduleJob(onMain, Record::Run, &mainJob, JobQueue::kKindMainThread);
    ScheduleJobDepends(after, Record::Run, &dependant, onMain);
    // The workers get every chance to take it: they must not.
    EXPECT_FALSE(SeenWithin([&] { return mainJob.runs.load() != 0; }, std::chrono::milliseconds(20)));
    EXPECT_EQ(mainJob.runs.load(), 0);
    EXPECT_FALSE(IsFenceDone(onMain));
    EXPECT_FALSE(IsFenceDone(after));

    EXPECT_TRUE(ExecuteMainThreadJob());
    EXPECT_FALSE(ExecuteMainThreadJob());
    EXPECT_TRUE(IsFenceDone(onMain));
    WaitForJobFence(after);
    EXPECT_EQ(mainJob.runs.load(), 1);
    EXPECT_TRUE(mainJob.onMain.load());
    EXPECT_EQ(dependant.runs.load(), 1);
    EXPECT_LT(mainJob.at, dependant.at);
}

TEST_F(JobQueueTest, MainThreadWaitRunsTheMainThreadGroupsItDependsOn)
{
    CreateEngineQueue(1);
    std::atomic<int> ran{0};
    JobFence onMain, after;
    ScheduleJob(onMain, CountUp, &ran, JobQueue::kKindMainThread);
    ScheduleJobDepends(after, CountUp, &ran, onMain);
    WaitForJobFence(after); // would block forever if it did not run onMain itself
    EXPECT_EQ(ran.load(), 2);
    EXPECT_TRUE(IsFenceDone(onMain));
}

// --- stress ------------------------------------------------------------------------------------

namespace
{
struct Pipeline
{
    std::atomic<int64_t> sum{0};
    std::atomic<int> combines{0};
    static void Add(void* data, uint32_t index) { static_cast<Pipeline*>(data)->sum += index + 1; }
    static void Combine(void* data) { static_cast<Pipeline*>(data)->combines++; }
};

// Chains of for-each groups with random sizes and kinds, waited for at random points.
void RunPipelines(uint32_t seed, int rounds, bool* ok)
{
    std::mt19937 random(seed);
    *ok = true;
    for (int round = 0; round < rounds; ++round)
    {
        const int length = 1 + static_cast<int>(random() % 4);
        Pipeline stages[4];
        JobFence fences[4];
        int counts[4];
        for (int i = 0; i < length; ++i)
        {
            counts[i] = static_cast<int>(random() % 20);
            const int32_t kind = static_cast<int32_t>(random() % 2);
            const JobFence previous = i > 0 ? fences[i - 1] : JobFence();
            ScheduleJobForEachDepends(fences[i], Pipeline::Add, &stages[i], counts[i], previous, Pipeline::Combine,
                                      kind);
        }
        for (int i = length - 1; i >= 0; --i)
            WaitForJobFence(fences[i]);
        for (int i = 0; i < length; ++i)
        {
            const int64_t expected = static_cast<int64_t>(counts[i]) * (counts[i] + 1) / 2;
            if (stages[i].sum != expected || stages[i].combines != (counts[i] > 0 ? 1 : 0))
                *ok = false;
        }
    }
}
}

TEST_F(JobQueueTest, TwoSchedulingThreadsWithRandomDependencyChains)
{
    CreateEngineQueue(3);
    bool mainOk = false, otherOk = false;
    std::thread other([&] { RunPipelines(7, 300, &otherOk); });
    RunPipelines(11, 300, &mainOk);
    other.join();
    EXPECT_TRUE(mainOk);
    EXPECT_TRUE(otherOk);
}

namespace
{
// A single job that checks, when it runs, that the job it depends on has finished.
struct Tracked
{
    std::atomic<int> runs{0};
    std::atomic<bool> done{false};
    Tracked* dependency = nullptr;
    std::atomic<int>* violations = nullptr;

    static void Run(void* data)
    {
        Tracked* tracked = static_cast<Tracked*>(data);
        if (tracked->dependency != nullptr && !tracked->dependency->done.load())
            (*tracked->violations)++;
        tracked->runs++;
        tracked->done = true;
    }
};

// Single jobs of both kinds, a third of them depending on a recent job of the same thread,
// waited for at random points; far more in flight at times than the group ring holds.
// Runs `run(t)` for t = 0..threads-1 at once (0 on this thread); each returns how many of its
// jobs did not run exactly once. Then every job must have run once and after its dependency, and
// with nothing queued the workers stop looking for work and sleep.
void RunOnThreadsAndCheck(JobQueue* queue, int threads, const std::function<int(int)>& run,
                          const std::atomic<int>& violations)
{
    std::vector<int> wrongRuns(threads, -1);
    std::vector<std::thread> others;
    for (int t = 1; t < threads; ++t)
        others.emplace_back([&, t] { wrongRuns[t] = run(t); });
    wrongRuns[0] = run(0);
    for (std::thread& thread : others)
        thread.join();

    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(wrongRuns[t], 0) << "jobs of thread " << t << " that did not run exactly once";
    EXPECT_EQ(violations.load(), 0) << "jobs that ran before the job they depend on had finished";
    EXPECT_EQ(queue->GetPendingJobs(), 0);
    EXPECT_TRUE(SpinUntil([&] { return queue->GetSleepingWorkers() == queue->GetWorkerCount(); }))
        << queue->GetSleepingWorkers() << " of " << queue->GetWorkerCount() << " workers asleep";
}

int ScheduleAndWaitAtRandom(uint32_t seed, int count, std::atomic<int>* violations)
{
    std::mt19937 random(seed);
    std::unique_ptr<Tracked[]> tracked(new Tracked[count]);
    std::vector<JobFence> fences(count);
    for (int i = 0; i < count; ++i)
    {
        tracked[i].violations = violations;
        const int32_t kind = static_cast<int32_t>(random() % 2);
        if (i > 0 && random() % 3 == 0)
        {
            const int j = i - 1 - static_cast<int>(random() % std::min(i, 50));
            tracked[i].dependency = &tracked[j];
            ScheduleJobDepends(fences[i], Tracked::Run, &tracked[i], fences[j], kind);
        }
        else
        {
            ScheduleJob(fences[i], Tracked::Run, &tracked[i], kind);
        }
        if (random() % 64 == 0)
            WaitForJobFence(fences[random() % (i + 1)]);
        if (random() % 2048 == 0)
            for (int k = 0; k <= i; ++k)
                WaitForJobFence(fences[k]);
    }
    for (JobFence& fence : fences)
        WaitForJobFence(fence);
    int wrongRuns = 0;
    for (int i = 0; i < count; ++i)
        wrongRuns += tracked[i].runs.load() != 1;
    return wrongRuns;
}
}

TEST_F(JobQueueTest, MoreQueuedGroupsThanTheRingHoldsAllRunOnce)
{
    // No workers: everything stays queued until this thread starts it.
    JobQueue queue(0, 32768, -1, 0, "Test Queue", "Worker Thread");
    std::atomic<int> ran{0};
    std::vector<JobFence> fences(3000);
    for (JobFence& fence : fences)
        fence = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                        JobQueue::kKindWorkers);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(queue.GetPendingJobs(), 3000);
    int started = 0;
    while (queue.ExecuteOneJob())
        ++started;
    EXPECT_EQ(started, 3000);
    EXPECT_EQ(ran.load(), 3000);
    EXPECT_EQ(queue.GetPendingJobs(), 0);
    for (const JobFence& fence : fences)
        EXPECT_TRUE(IsFenceDone(fence));
}

TEST_F(JobQueueTest, PendingJobsCountWhateverThreadsScheduleAndStartThem)
{
    // One scheduling thread counts on a line of its own, the others on the shared count: jobs
    // scheduled by one and started by another must still add up, in both directions.
    JobQueue queue(0, 32768, -1, 0, "Test Queue", "Worker Thread");
    std::atomic<int> ran{0};
    auto schedule = [&](int count) {
        for (int i = 0; i < count; ++i)
            queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                    JobQueue::kKindWorkers);
    };
    auto startAll = [&] {
        while (queue.ExecuteOneJob())
        {
        }
    };
    schedule(10);
    std::thread([&] { schedule(20); }).join();
    EXPECT_EQ(queue.GetPendingJobs(), 30);
    std::thread(startAll).join();
    EXPECT_EQ(queue.GetPendingJobs(), 0);
    std::thread([&] { schedule(5); }).join();
    schedule(7);
    EXPECT_EQ(queue.GetPendingJobs(), 12);
    startAll();
    EXPECT_EQ(queue.GetPendingJobs(), 0);
    EXPECT_EQ(ran.load(), 42);
}

TEST_F(JobQueueTest, ManySchedulingThreadsWithDependenciesAndRandomWaits)
{
    CreateEngineQueue(3);
    const int kJobsPerThread = 5000;
    std::atomic<int> violations{0};
    RunOnThreadsAndCheck(
        GetJobQueue(), 4, [&](int t) { return ScheduleAndWaitAtRandom(100 + t, kJobsPerThread, &violations); },
        violations);
}

namespace
{
// Copies of fences that one thread posts and another waits on too: two waiters then race
// each other and the workers for the same queued group.
class FenceBoard
{
public:
    void Post(const JobFence& fence)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Fences.size() < 64)
            m_Fences.push_back(fence);
    }
    bool Take(JobFence& fence)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Fences.empty())
            return false;
        fence = m_Fences.back();
        m_Fences.pop_back();
        return true;
    }

private:
    std::mutex m_Mutex;
    std::vector<JobFence> m_Fences;
};

// Groups handed to the workers, most waited for at once (so the wait and the workers race
// for the group's ring slot), some waited for later, from another thread too, and some never
// (their fences forgotten: their records come back through the workers alone). A quarter
// depend on one of the last few groups.
int ScheduleAndRaceTheWorkers(uint32_t seed, int count, FenceBoard* board, std::atomic<int>* violations)
{
    std::mt19937 random(seed);
    std::unique_ptr<Tracked[]> tracked(new Tracked[count]);
    std::vector<JobFence> fences(count);
    for (int i = 0; i < count; ++i)
    {
        tracked[i].violations = violations;
        const int j = i > 0 ? i - 1 - static_cast<int>(random() % std::min(i, 8)) : 0;
        if (i > 0 && random() % 4 == 0 && fences[j].HasGroup())
        {
            tracked[i].dependency = &tracked[j];
            ScheduleJobDepends(fences[i], Tracked::Run, &tracked[i], fences[j], JobQueue::kKindWorkers);
        }
        else
        {
            ScheduleJob(fences[i], Tracked::Run, &tracked[i], JobQueue::kKindWorkers);
        }
        switch (random() % 8)
        {
            case 0:
            case 1:
            case 2:
            case 3: WaitForJobFence(fences[i]); break;
            case 4:
            {
                board->Post(fences[i]);
                JobFence other;
                if (board->Take(other))
                    WaitForJobFenceKeep(other);
                break;
            }
            case 5: fences[i].Clear(); break;
            default: break; // waited for at the end
        }
    }
    for (JobFence& fence : fences)
        WaitForJobFence(fence);
    // The forgotten ones finish on the workers (or in the waits of others).
    EXPECT_TRUE(SpinUntil([&] {
        for (int i = 0; i < count; ++i)
            if (!tracked[i].done.load())
                return false;
        return true;
    }));
    int wrongRuns = 0;
    for (int i = 0; i < count; ++i)
        wrongRuns += tracked[i].runs.load() != 1;
    return wrongRuns;
}
}

TEST_F(JobQueueTest, WaitsRacingTheWorkersForQueuedGroupsRunEveryJobOnce)
{
    CreateEngineQueue(3);
    const int kJobsPerThread = 4000;
    FenceBoard board;
    std::atomic<int> violations{0};
    // Every slot a wait took a group from is passed in the end: nothing is left queued.
    RunOnThreadsAndCheck(
        GetJobQueue(), 6,
        [&](int t) { return ScheduleAndRaceTheWorkers(200 + t, kJobsPerThread, &board, &violations); }, violations);
}

// --- workers, names, shut-down ------------------------------------------------------------------

TEST_F(JobQueueTest, WorkerCountIsTheProcessorsLessOneWithinOneTo128)
{
    struct Case
    {
        int32_t requested;
        int32_t processors;
        int32_t expected;
    };
    const Case cases[] = {{-1, 1, 1}, {-1, 2, 1}, {-1, 8, 7},    {-1, 129, 128}, {-1, 500, 128},
                          {0, 8, 1},  {5, 2, 5},  {200, 8, 128}, {-7, 8, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeJobWorkerCount(c.requested, c.processors), c.expected)
            << "requested " << c.requested << ", " << c.processors << " processors";
}

TEST_F(JobQueueTest, TheEngineQueueHasItsNamesCountAndStacks)
{
    CreateEngineQueue(-1);
    JobQueue* queue = GetJobQueue();
    ASSERT_NE(queue, nullptr);
    const int32_t expected = std::clamp(GetCpuCount() - 1, 1, 128);
    EXPECT_EQ(queue->GetWorkerCount(), expected);
    EXPECT_EQ(JobQueue::GetWorkerThreadCount(), expected);
    EXPECT_STREQ(queue->GetName(), "Quellin Job System");
    for (int32_t i = 0; i < queue->GetWorkerCount(); ++i)
    {
        EXPECT_STREQ(queue->GetWorker(i).GetName(), "Worker Thread");
        EXPECT_EQ(queue->GetWorker(i).GetTemporaryAllocatorSize(), 262144u);
    }
    EXPECT_TRUE(SpinUntil([&] { return CountThreadsNamed("Worker Thread") == expected; }))
        << CountThreadsNamed("Worker Thread") << " threads named so";

    DestroyJobQueue();
    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(CountThreadsNamed("Worker Thread"), 0);
}

TEST_F(JobQueueTest, WithoutAQueueWorkRunsOnTheCallingThread)
{
    ASSERT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(JobQueue::GetWorkerThreadCount(), 0);
    EXPECT_FALSE(ExecuteOneJobQueueJob());
    EXPECT_FALSE(ExecuteMainThreadJob());

    std::atomic<int> ran{0};
    JobFence fence;
    ScheduleJob(fence, CountUp, &ran);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(fence.HasGroup());

    ForEachRecord record(5);
    ScheduleJobForEachDepends(fence, ForEachRecord::Element, &record, 5, JobFence(), ForEachRecord::Combine);
    EXPECT_EQ(record.combines.load(), 1);
    EXPECT_TRUE(record.combineSawAll.load());
    WaitForJobFence(fence);
}

TEST_F(JobQueueTest, ShutdownWhenIdleFinishesQueuedWork)
{
    std::atomic<int> ran{0};
    JobFence fences[100];
    {
        JobQueue queue(2, 32768, -1, 0, "Background Workers", "BackgroundWorker");
        for (JobFence& fence : fences)
            fence = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                            JobQueue::kKindWorkers);
        queue.Shutdown(JobQueue::kShutdownWhenIdle);
        EXPECT_EQ(ran.load(), 100);
        queue.Shutdown(JobQueue::kShutdownImmediate); // only the first call acts
    }
    for (const JobFence& fence : fences)
        EXPECT_TRUE(IsFenceDone(fence));
}

TEST_F(JobQueueTest, WorkLeftAtAnImmediateShutdownStillCompletes)
{
    std::atomic<int> ran{0};
    JobFence first, second;
    {
        JobQueue queue(0, 32768, -1, 0, "CloudJobScheduler", "Worker Thread");
        first = queue.ScheduleSingleJob(CountUp, &ran, queue.GetSentinelGroup(), queue.GetSentinelVersion(),
                                        JobQueue::kKindWorkers);
        second = queue.ScheduleSingleJob(CountUp, &ran, first.group, first.version, JobQueue::kKindImmediate);
        EXPECT_EQ(ran.load(), 0);
    } // the destructor shuts down in mode 1
    EXPECT_EQ(ran.load(), 2);
    EXPECT_TRUE(IsFenceDone(first));
    EXPECT_TRUE(IsFenceDone(second));
}

TEST_F(JobQueueTest, AFenceOfAnotherQueueIsWaitedForThroughTheEngineQueue)
{
    CreateEngineQueue(1);
    std::atomic<int> ran{0};
    {
        // No workers of its own: only the waiting thread can start its group.
        JobQueue other(0, 32768, -1, 0, "QuellinWebRequestJobs", "Worker Thread");
        JobFence fence = other.ScheduleSingleJob(CountUp, &ran, other.GetSentinelGroup(), other.GetSentinelVersion(),
                                                 JobQueue::kKindWorkers);
        WaitForJobFence(fence);
        EXPECT_EQ(ran.load(), 1);
    }
    EXPECT_EQ(ran.load(), 1) << "the shut-down does not run it again";
}
