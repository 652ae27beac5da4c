#include "Runtime/Core/Jobs/JobFenceList.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Jobs/Tests/JobTestHelpers.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
struct Work
{
    std::atomic<int> elements{0};
    static void Element(void* data, uint32_t) { static_cast<Work*>(data)->elements++; }
};

class JobFenceListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartLikeThePlayer();
        CreateJobQueue("Quellin Job System", "Worker Thread", 2);
    }
    void TearDown() override { DestroyJobQueue(); }
};
}

TEST_F(JobFenceListTest, TheCombinedFenceCoversEveryListedFence)
{
    for (int round = 0; round < 50; ++round)
    {
        Work a, b, c;
        JobFence all;
        JobFenceList::Prepare(all, 3);
        JobFenceList* list = JobFenceList::FromFence(all);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCapacity(), 3);

        JobFenceList::ScheduleJobForEachDepends(all, Work::Element, &a, 10, JobFence(), nullptr);
        JobFenceList::ScheduleJobForEachDepends(all, Work::Element, &b, 20, JobFence(), nullptr);
        JobFenceList::ScheduleJobForEachDepends(all, Work::Element, &c, 30, JobFence(), nullptr);
        EXPECT_EQ(list->GetCount(), 3);

        JobFenceList::ScheduleCombine(all);
        EXPECT_EQ(JobFenceList::FromFence(all), nullptr);
        ASSERT_TRUE(all.HasGroup());
        WaitForJobFence(all);
        ASSERT_EQ(a.elements.load(), 10);
        ASSERT_EQ(b.elements.load(), 20);
        ASSERT_EQ(c.elements.load(), 30);
    }
}

TEST_F(JobFenceListTest, AFenceBeyondTheCapacityIsWaitedForAtOnce)
{
    LogCapture capture;
    Work a, b;
    JobFence all;
    JobFenceList::Prepare(all, 1);
    JobFenceList::ScheduleJobForEachDepends(all, Work::Element, &a, 10, JobFence(), nullptr);
    JobFenceList::ScheduleJobForEachDepends(all, Work::Element, &b, 10, JobFence(), nullptr);
    EXPECT_EQ(b.elements.load(), 10) << "the overflowing jobs are done when the call returns";
    ASSERT_EQ(capture.callbacks.size(), 1u);
    EXPECT_EQ(capture.callbacks[0].type, kLogTypeError);
    JobFenceList::ScheduleCombine(all);
    WaitForJobFence(all);
    EXPECT_EQ(a.elements.load(), 10);
}

TEST_F(JobFenceListTest, ListsWithoutFencesLeaveTheFenceEmpty)
{
    JobFence all;
    JobFenceList::Prepare(all, 0);
    EXPECT_FALSE(all.HasGroup());

    Work none;
    JobFenceList::Prepare(all, 2);
    JobFenceList::ScheduleJobForEachDepends(all, Work::Element, &none, 0, JobFence(), nullptr);
    JobFenceList::ScheduleCombine(all);
    EXPECT_FALSE(all.HasGroup());
    EXPECT_TRUE(IsFenceDone(all));
}

TEST_F(JobFenceListTest, PreparingAgainCombinesAndWaitsForTheOldList)
{
    Work a;
    JobFence all;
    JobFenceList::Prepare(all, 2);
    JobFenceList::ScheduleJobForEachDepends(all, Work::Element, &a, 16, JobFence(), nullptr);
    JobFenceList::Prepare(all, 2);
    EXPECT_EQ(a.elements.load(), 16);
    JobFenceList::ScheduleCombine(all);
    EXPECT_FALSE(all.HasGroup());
}
