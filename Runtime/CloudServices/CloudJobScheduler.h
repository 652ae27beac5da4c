#pragma once
// CloudJobScheduler: the cloud services' own job queue, one worker ("Worker Thread" of the
// queue "CloudJobScheduler") at below-normal priority. Every archive and upload job of a
// service runs there, one at a time and in the order it was scheduled.
//
//     CloudJobScheduler scheduler;
//     scheduler.Initialize();
//     scheduler.ScheduleJob(&WriteBlockJob, block);
//     scheduler.Shutdown();            // runs every job still queued, then joins the worker
//
// Jobs run in scheduling order whatever order the queue starts its groups in: each queue job
// takes the oldest waiting entry. Thread-safe; jobs may schedule further jobs.

#include <cstdint>
#include <deque>
#include <mutex>

class JobQueue;

namespace QuellinEngine::CloudWebService
{
typedef void CloudJobFunction(void* userData);

class ICloudJobScheduler
{
public:
    // False when already initialized.
    virtual bool Initialize() = 0;
    // False when not initialized.
    virtual bool Shutdown() = 0;
    // False (and the job is not run) only when the scheduler is not initialized.
    virtual bool ScheduleJob(CloudJobFunction* function, void* userData) = 0;
    virtual ~ICloudJobScheduler() {}
};

class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    bool Initialize() override;
    bool Shutdown() override;
    bool ScheduleJob(CloudJobFunction* function, void* userData) override;

    bool IsInitialized() const { return m_Initialized; }
    JobQueue* GetQueue() const { return m_Queue; }

private:
    struct Entry
    {
        CloudJobFunction* function;
        void* userData;
    };
    static void RunOldest(void* scheduler);
    // Takes the oldest entry; false when none waits.
    bool PopOldest(Entry& entry);

    bool m_Initialized = false;
    JobQueue* m_Queue = nullptr;
    std::mutex m_Lock;
    std::deque<Entry> m_Waiting;
};
} // namespace QuellinEngine::CloudWebService
