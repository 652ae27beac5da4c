#include "Runtime/CloudServices/CloudJobScheduler.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/ThreadPriority.h"

namespace QuellinEngine::CloudWebService
{
namespace
{
constexpr uint64_t kTemporaryAllocatorSize = 0x8000;
// The engine's main queue is built with 3.
constexpr uint32_t kQueueFlags = 2;
} // namespace

CloudJobScheduler::~CloudJobScheduler()
{
    Shutdown();
}

bool CloudJobScheduler::Initialize()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Initialized)
        return false;
    m_Queue = new JobQueue(1, kTemporaryAllocatorSize, -1, kQueueFlags, "CloudJobScheduler", "Worker Thread");
    m_Queue->SetWorkerThreadPriority(kThreadPriorityBelowNormal);
    m_Initialized = true;
    return true;
}

bool CloudJobScheduler::Shutdown()
{
    JobQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_Initialized)
            return false;
        queue = m_Queue;
    }
    // Draining: the worker runs what is queued (and what those jobs queue) before it leaves.
    queue->Shutdown(JobQueue::kShutdownWhenIdle);
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Initialized = false;
        m_Queue = nullptr;
    }
    delete queue;
    // A job scheduled while the worker was leaving runs here, so none is lost.
    Entry entry;
    while (PopOldest(entry))
        entry.function(entry.userData);
    return true;
}

bool CloudJobScheduler::ScheduleJob(CloudJobFunction* function, void* userData)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Initialized)
        return false;
    m_Waiting.push_back(Entry{function, userData});
    m_Queue->ScheduleSingleJob(&CloudJobScheduler::RunOldest, this, m_Queue->GetSentinelGroup(),
                               m_Queue->GetSentinelVersion(), JobQueue::kKindWorkers);
    return true;
}

bool CloudJobScheduler::PopOldest(Entry& entry)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Waiting.empty())
        return false;
    entry = m_Waiting.front();
    m_Waiting.pop_front();
    return true;
}

void CloudJobScheduler::RunOldest(void* scheduler)
{
    Entry entry;
    if (static_cast<CloudJobScheduler*>(scheduler)->PopOldest(entry))
        entry.function(entry.userData);
}
} // namespace QuellinEngine::CloudWebService
