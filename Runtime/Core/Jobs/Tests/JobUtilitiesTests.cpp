#include "Runtime/Core/Jobs/JobUtilities.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

TEST(JobUtilities, ComputeJobCountFollowsTheWorkers)
{
    struct Case
    {
        int32_t workers; // 0: no engine queue
        int32_t elements;
        int32_t minimum;
        int32_t expected;
    };
    const Case cases[] = {
        {3, 1000, 10, 8}, // two per worker plus two
        {7, 1000, 1, 16}, // never more than 16
        {0, 1000, 10, 1}, // no queue: everything in one job
        {0, 0, 10, 0},    // no elements, no jobs
        {3, 0, 10, 0},
        {3, 25, 10, 3}, // ceil(25 / 10)
        {3, 5, 10, 1},
        {3, 100, 0, 8}, // a minimum below 1 counts as 1
        {3, 2147483647, 1000, 8},
    };
    Thread::SetMainThreadID();
    for (const Case& c : cases)
    {
        if (c.workers > 0)
            CreateJobQueue("Quellin Job System", "Worker Thread", c.workers);
        EXPECT_EQ(ComputeJobCount(c.elements, c.minimum), c.expected)
            << c.workers << " workers, " << c.elements << " elements, minimum " << c.minimum;
        DestroyJobQueue();
    }
}

TEST(JobUtilities, SplitIntoBlockRangesGivesEqualRangesAndTheRestLast)
{
    struct Case
    {
        int32_t elements;
        int32_t jobs;
        std::vector<std::pair<int64_t, int64_t>> ranges;
    };
    const Case cases[] = {
        {10, 3, {{0, 4}, {4, 4}, {8, 2}}},
        {10, 4, {{0, 3}, {3, 3}, {6, 3}, {9, 1}}},
        {9, 4, {{0, 3}, {3, 3}, {6, 3}}}, // fewer ranges than jobs
        {2, 5, {{0, 1}, {1, 1}}},
        {7, 1, {{0, 7}}},
        {0, 3, {}},
        {5, 0, {}},
    };
    for (const Case& c : cases)
    {
        BlockRange out[16] = {};
        const int32_t count = SplitIntoBlockRanges(out, c.elements, c.jobs);
        ASSERT_EQ(count, static_cast<int32_t>(c.ranges.size())) << c.elements << " elements, " << c.jobs << " jobs";
        for (int32_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(out[i].start, c.ranges[i].first) << c.elements << "/" << c.jobs << " range " << i;
            EXPECT_EQ(out[i].count, c.ranges[i].second) << c.elements << "/" << c.jobs << " range " << i;
            EXPECT_EQ(out[i].rangeCount, count);
        }
    }
}

TEST(JobUtilities, SplitForJobsCoversEveryElementOnce)
{
    Thread::SetMainThreadID();
    CreateJobQueue("Quellin Job System", "Worker Thread", 3);
    BlockRange out[kMaxJobsPerSplit];
    const int32_t count = SplitIntoBlockRangesForJobs(out, 1001, 10);
    EXPECT_EQ(count, 8);
    int64_t next = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(out[i].start, next);
        next += out[i].count;
    }
    EXPECT_EQ(next, 1001);
    DestroyJobQueue();
}
