#include "Runtime/Core/Jobs/JobBatchDispatcher.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Jobs/Tests/JobTestHelpers.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
void CountUp(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

// The engine queue with its one worker held at a gate: whatever reaches the group queue
// stays there until this thread takes it.
class JobBatchDispatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartLikeThePlayer();
        CreateJobQueue("Quellin Job System", "Worker Thread", 1);
        ScheduleJob(held, Gate::Hold, &gate);
        ASSERT_TRUE(SpinUntil([&] { return gate.started.load(); }));
    }
    void TearDown() override
    {
        gate.Open();
        WaitForJobFence(held);
        DestroyJobQueue();
    }

    Gate gate;
    JobFence held;
};
}

TEST_F(JobBatchDispatcherTest, ABatchIsHandedOverWhenItsLastJobIsCollected)
{
    std::atomic<int> ran{0};
    JobFence fences[4];
    JobBatchDispatcher dispatcher(0, 4);
    for (int i = 0; i < 3; ++i)
        dispatcher.ScheduleJobDepends(fences[i], CountUp, &ran, JobFence());
    EXPECT_EQ(dispatcher.GetCollectedJobCount(), 3);
    EXPECT_FALSE(ExecuteOneJobQueueJob()) << "nothing handed over before the batch is full";
    EXPECT_FALSE(IsFenceDone(fences[0]));

    dispatcher.ScheduleJobDepends(fences[3], CountUp, &ran, JobFence());
    EXPECT_EQ(dispatcher.GetCollectedJobCount(), 0);
    int taken = 0;
    while (ExecuteOneJobQueueJob())
        ++taken;
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(ran.load(), 4);
    for (const JobFence& fence : fences)
        EXPECT_TRUE(IsFenceDone(fence));
}

TEST_F(JobBatchDispatcherTest, WithoutABatchSizeOnlyKickOrTheDestructorHandsOver)
{
    std::atomic<int> ran{0};
    std::vector<JobFence> fences(70);
    {
        JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kBatchOnKickOnly);
        for (int i = 0; i < 64; ++i)
            dispatcher.ScheduleJobDepends(fences[i], CountUp, &ran, JobFence());
        EXPECT_FALSE(ExecuteOneJobQueueJob());
        dispatcher.KickJobs();
        EXPECT_TRUE(ExecuteOneJobQueueJob());
        for (int i = 64; i < 70; ++i)
            dispatcher.ScheduleJobDepends(fences[i], CountUp, &ran, JobFence());
    }
    for (JobFence& fence : fences)
        WaitForJobFence(fence);
    EXPECT_EQ(ran.load(), 70);
}

TEST_F(JobBatchDispatcherTest, BatchOfTheWorkerCount)
{
    JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kBatchWorkerCount);
    EXPECT_EQ(dispatcher.GetBatchSize(), 1);
}

TEST_F(JobBatchDispatcherTest, WaitingForAJobNotYetHandedOverRunsItAndItsDependencies)
{
    struct Link
    {
        std::atomic<int>* clock;
        int at;
        static void Run(void* data)
        {
            Link* link = static_cast<Link*>(data);
            link->at = link->clock->fetch_add(1);
        }
    };
    std::atomic<int> clock{0};
    std::vector<Link> links(50, Link{&clock, -1});
    std::vector<JobFence> fences(50);
    JobBatchDispatcher dispatcher(0, 8);
    for (int i = 0; i < 50; ++i)
        dispatcher.ScheduleJobDepends(fences[i], Link::Run, &links[i], i > 0 ? fences[i - 1] : JobFence());
    WaitForJobFence(fences[49]); // the last two are still collected: run here, the rest too
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(links[i].at, i) << "link " << i;
    dispatcher.KickJobs();
    while (ExecuteOneJobQueueJob())
    {
    }
}
