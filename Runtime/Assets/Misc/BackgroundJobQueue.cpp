#include "Runtime/Assets/Misc/BackgroundJobQueue.h"

#include <atomic>
#include <new>
#include <utility>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Core/Utilities/SystemInfo.h"

namespace
{
constexpr uint64_t kWorkerTemporaryAllocatorSize = 32768;
constexpr uint32_t kQueueFlags = 2;
constexpr int32_t kWorkerPriorityLevel = 0;

std::atomic<BackgroundJobQueue*> s_Queue{nullptr};
// Worker threads may be the first to ask for the queue.
Mutex s_CreationLock;
bool s_CleanupRegistered = false;

void DeleteBackgroundJobQueue(void*)
{
    BackgroundJobQueue* queue = s_Queue.exchange(nullptr);
    if (queue == nullptr)
        return;
    queue->~BackgroundJobQueue();
    LabeledDelete(queue, kMemJobScheduler);
}
} // namespace

BackgroundJobQueue::BackgroundJobQueue() : m_Queue(nullptr), m_Callbacks(kMemJobScheduler), m_Started(false)
{
    Start(false);
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    Stop();
}

bool BackgroundJobQueue::Start(bool)
{
    if (m_Started)
        return false;
    void* memory = LabeledNew(sizeof(JobQueue), kMemJobScheduler, alignof(JobQueue), __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    m_Queue = new (memory) JobQueue(GetCpuCount(), kWorkerTemporaryAllocatorSize, -1, kQueueFlags, "Background Workers",
                                    "BackgroundWorker");
    m_Queue->SetWorkerThreadPriority(kWorkerPriorityLevel);
    m_Started = true;
    return true;
}

void BackgroundJobQueue::Stop()
{
    if (!m_Started)
        return;
    m_Queue->Shutdown(JobQueue::kShutdownImmediate);
    m_Queue->~JobQueue();
    LabeledDelete(m_Queue, kMemJobScheduler);
    m_Queue = nullptr;
    m_Started = false;
    // Nothing queued before the stop may run after a later start.
    MutexLockGuard guard(m_Mutex);
    m_Callbacks.clear();
}

void BackgroundJobQueue::QueueMainThreadCallback(MainThreadCallback* function, void* userData)
{
    if (function == nullptr)
        return;
    MutexLockGuard guard(m_Mutex);
    // Checked under the lock, so a callback cannot slip in while Stop clears the list.
    if (!m_Started)
        return;
    m_Callbacks.push_back(Callback{function, userData});
}

void BackgroundJobQueue::RunMainThreadCallbacks()
{
    if (!m_Started)
        return;
    // Same label as the member: the exchange swaps labels, and the member is filled from other
    // threads, which must never allocate from the main thread's temporary stack.
    dynamic_array<Callback> pending(kMemJobScheduler);
    {
        MutexLockGuard guard(m_Mutex);
        if (m_Callbacks.empty())
            return;
        pending.swap(m_Callbacks);
    }
    // Outside the lock: a callback may queue the next frame's work.
    for (const Callback& callback : pending)
        callback.function(callback.userData);
}

BackgroundJobQueue& GetBackgroundJobQueue()
{
    if (BackgroundJobQueue* queue = s_Queue.load(std::memory_order_acquire))
        return *queue;
    MutexLockGuard guard(s_CreationLock);
    if (BackgroundJobQueue* queue = s_Queue.load(std::memory_order_acquire))
        return *queue;
    void* memory =
        LabeledNew(sizeof(BackgroundJobQueue), kMemJobScheduler, alignof(BackgroundJobQueue), __FILE__, __LINE__);
    BackgroundJobQueue* queue = new (memory) BackgroundJobQueue();
    if (!s_CleanupRegistered)
    {
        StaticInitCleanupRegistry::Register(nullptr, &DeleteBackgroundJobQueue, 0, nullptr);
        s_CleanupRegistered = true;
    }
    s_Queue.store(queue, std::memory_order_release);
    return *queue;
}

BackgroundJobQueue* GetBackgroundJobQueueIfCreated()
{
    return s_Queue.load(std::memory_order_acquire);
}

void DestroyBackgroundJobQueue()
{
    if (BackgroundJobQueue* queue = s_Queue.load(std::memory_order_acquire))
        queue->Stop();
}
