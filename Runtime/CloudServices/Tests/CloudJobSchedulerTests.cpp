// The scheduler's one worker: order, its thread, and the draining shut-down.
#include "Runtime/CloudServices/CloudJobScheduler.h"

#include <gtest/gtest.h>

#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

#include "Runtime/CloudServices/Tests/CloudTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"

using namespace QuellinEngine::CloudWebService;

namespace
{
struct Recorder
{
    CloudJobScheduler* scheduler = nullptr;
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::string> threads;
    int chained = 0;
};

struct Job
{
    Recorder* recorder;
    int index;
};

void RecordJob(void* data)
{
    Job* job = static_cast<Job*>(data);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    std::lock_guard<std::mutex> guard(job->recorder->lock);
    job->recorder->order.push_back(job->index);
    job->recorder->threads.push_back(name);
}

// Schedules itself again until it ran ten times.
void ChainJob(void* data)
{
    Recorder* recorder = static_cast<Recorder*>(data);
    if (++recorder->chained < 10)
        recorder->scheduler->ScheduleJob(&ChainJob, recorder);
}

TEST(CloudJobScheduler, RunsJobsOneAtATimeInOrderOnItsWorker)
{
    CloudJobScheduler scheduler;
    EXPECT_FALSE(scheduler.ScheduleJob(&RecordJob, nullptr)) << "nothing runs before Initialize";
    EXPECT_FALSE(scheduler.Shutdown());
    ASSERT_TRUE(scheduler.Initialize());
    EXPECT_FALSE(scheduler.Initialize());
    Recorder recorder;
    std::vector<Job> jobs(2000);
    for (int i = 0; i < 2000; ++i)
    {
        jobs[i] = Job{&recorder, i};
        ASSERT_TRUE(scheduler.ScheduleJob(&RecordJob, &jobs[i]));
    }
    cloudtest::DrainScheduler(scheduler);
    std::lock_guard<std::mutex> guard(recorder.lock);
    ASSERT_EQ(recorder.order.size(), 2000u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(recorder.order[i], i);
    EXPECT_EQ(recorder.threads.front(), "Worker Thread");
    EXPECT_STREQ(scheduler.GetQueue()->GetName(), "CloudJobScheduler");
}

TEST(CloudJobScheduler, ShutdownRunsEveryQueuedJobFirst)
{
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Initialize());
    Recorder recorder;
    recorder.scheduler = &scheduler;
    std::vector<Job> jobs(500);
    for (int i = 0; i < 500; ++i)
    {
        jobs[i] = Job{&recorder, i};
        scheduler.ScheduleJob(&RecordJob, &jobs[i]);
    }
    scheduler.ScheduleJob(&ChainJob, &recorder);
    ASSERT_TRUE(scheduler.Shutdown());
    EXPECT_EQ(recorder.order.size(), 500u);
    EXPECT_EQ(recorder.chained, 10) << "jobs that jobs schedule while draining run too";
    EXPECT_FALSE(scheduler.ScheduleJob(&RecordJob, &jobs[0]));
    ASSERT_TRUE(scheduler.Initialize()) << "a shut-down scheduler starts again";
    ASSERT_TRUE(scheduler.Shutdown());
}
} // namespace
