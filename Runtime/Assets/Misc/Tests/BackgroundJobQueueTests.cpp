// The background job queue: its workers, the main-thread callback list and shut-down.
#include "Runtime/Assets/Misc/BackgroundJobQueue.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/SystemInfo.h"

namespace
{
struct Record
{
    int thread;
    int sequence;
};

std::vector<Record> g_Ran;
int g_RanOffMainThread = 0;
std::thread::id g_MainThread;

void Remember(void* data)
{
    if (std::this_thread::get_id() != g_MainThread)
        ++g_RanOffMainThread;
    g_Ran.push_back(*static_cast<Record*>(data));
}

int CountThreadsNamed(const std::string& name)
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
        std::string text;
        std::getline(comm, text);
        if (text == name)
            ++count;
    }
    closedir(tasks);
    return count;
}

// Workers name themselves once they run: give them time to get there (on a busy machine that
// can take seconds; the limit only turns a hang into a failure).
int WaitForThreadsNamed(const std::string& name, int expected)
{
    int count = CountThreadsNamed(name);
    for (int tries = 0; tries < 3000 && count != expected; ++tries)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = CountThreadsNamed(name);
    }
    return count;
}

class BackgroundJobQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Ran.clear();
        g_RanOffMainThread = 0;
        g_MainThread = std::this_thread::get_id();
        // Created and started on first use; a queue stopped by an earlier test starts again.
        GetBackgroundJobQueue().Start(false);
    }
    void TearDown() override { DestroyBackgroundJobQueue(); }
};
} // namespace

TEST_F(BackgroundJobQueueTest, StartsOneWorkerPerProcessorAndOnlyOnce)
{
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    EXPECT_EQ(GetBackgroundJobQueueIfCreated(), &queue);
    ASSERT_TRUE(queue.IsStarted());
    ASSERT_NE(queue.GetJobQueue(), nullptr);
    // The OS keeps 15 characters of "BackgroundWorker".
    EXPECT_EQ(WaitForThreadsNamed("BackgroundWorke", GetCpuCount()), GetCpuCount());

    JobQueue* first = queue.GetJobQueue();
    EXPECT_FALSE(queue.Start(true));
    EXPECT_FALSE(queue.Start(false));
    EXPECT_EQ(queue.GetJobQueue(), first);

    DestroyBackgroundJobQueue();
    EXPECT_FALSE(queue.IsStarted());
    EXPECT_EQ(queue.GetJobQueue(), nullptr);
    EXPECT_EQ(CountThreadsNamed("BackgroundWorke"), 0);
    EXPECT_TRUE(queue.Start(true));
    EXPECT_EQ(WaitForThreadsNamed("BackgroundWorke", GetCpuCount()), GetCpuCount());
}

TEST_F(BackgroundJobQueueTest, CallbacksFromManyThreadsRunOnceOnTheMainThreadInQueueOrder)
{
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    std::vector<Record> records(kThreads * kPerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                Record& record = records[t * kPerThread + i];
                record = Record{t, i};
                queue.QueueMainThreadCallback(&Remember, &record);
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    queue.RunMainThreadCallbacks();
    ASSERT_EQ(g_Ran.size(), records.size());
    EXPECT_EQ(g_RanOffMainThread, 0);
    // Each thread's callbacks keep the order it queued them in; none runs twice.
    std::vector<int> next(kThreads, 0);
    for (const Record& record : g_Ran)
    {
        ASSERT_EQ(record.sequence, next[record.thread]) << "thread " << record.thread;
        ++next[record.thread];
    }
    queue.RunMainThreadCallbacks();
    EXPECT_EQ(g_Ran.size(), records.size());
}

TEST_F(BackgroundJobQueueTest, ACallbackQueuedFromACallbackRunsOneFrameLater)
{
    static Record first{0, 0}, second{0, 1}, third{0, 2}, later{1, 0};
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    queue.QueueMainThreadCallback(&Remember, &first);
    queue.QueueMainThreadCallback(
        [](void* data) {
            Remember(data);
            GetBackgroundJobQueue().QueueMainThreadCallback(&Remember, &later);
        },
        &second);
    queue.QueueMainThreadCallback(&Remember, &third);

    queue.RunMainThreadCallbacks();
    ASSERT_EQ(g_Ran.size(), 3u);
    EXPECT_EQ(g_Ran[0].sequence, 0);
    EXPECT_EQ(g_Ran[1].sequence, 1);
    EXPECT_EQ(g_Ran[2].sequence, 2);
    queue.RunMainThreadCallbacks();
    ASSERT_EQ(g_Ran.size(), 4u);
    EXPECT_EQ(g_Ran[3].thread, 1);
}

TEST_F(BackgroundJobQueueTest, CallbacksAreDroppedOnceTheQueueIsDestroyed)
{
    static Record before{0, 0}, after{0, 1};
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    queue.QueueMainThreadCallback(&Remember, &before);
    DestroyBackgroundJobQueue();
    queue.QueueMainThreadCallback(&Remember, &after);
    queue.RunMainThreadCallbacks();
    EXPECT_TRUE(g_Ran.empty());

    // Started again, nothing from before the stop comes back.
    ASSERT_TRUE(queue.Start(false));
    queue.RunMainThreadCallbacks();
    EXPECT_TRUE(g_Ran.empty());
}

TEST_F(BackgroundJobQueueTest, TheWorkersRunScheduledJobs)
{
    JobQueue* jobs = GetBackgroundJobQueue().GetJobQueue();
    ASSERT_NE(jobs, nullptr);
    static int ran = 0;
    JobFence fence = jobs->ScheduleSingleJob([](void*) { ran = 42; }, nullptr, jobs->GetSentinelGroup(),
                                             jobs->GetSentinelVersion(), JobQueue::kKindWorkers);
    jobs->WaitForJobGroup(fence.group, fence.version);
    EXPECT_EQ(ran, 42);
}

TEST(BackgroundJobQueueCreation, ThreadsAskingAtOnceShareOneQueue)
{
    std::vector<BackgroundJobQueue*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &GetBackgroundJobQueue(); });
    for (std::thread& thread : threads)
        thread.join();
    for (BackgroundJobQueue* queue : seen)
        EXPECT_EQ(queue, seen[0]);
    EXPECT_EQ(GetBackgroundJobQueueIfCreated(), seen[0]);
    DestroyBackgroundJobQueue();
}
