#pragma once
// BackgroundJobQueue: a job queue for long-running background work ("Background Workers", one
// "BackgroundWorker" thread per processor) and a list of callbacks that work finished elsewhere
// wants run on the main thread. The player loop runs the list once per frame.
//
//     // any thread, when its work is done:
//     GetBackgroundJobQueue().QueueMainThreadCallback(&OnDownloadDone, request);
//     // main thread, once per frame:
//     GetBackgroundJobQueue().RunMainThreadCallbacks();
//     // shut-down: joins the workers; callbacks queued afterwards are dropped
//     DestroyBackgroundJobQueue();
//
// Callbacks always run on the main thread, outside the lock, in the order they were queued; one
// queued while the list runs waits for the next frame.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"

class JobQueue;

class BackgroundJobQueue
{
public:
    typedef void MainThreadCallback(void* userData);

    // Starts the queue (see Start).
    BackgroundJobQueue();
    // DestroyBackgroundJobQueue's work, for the object's own end.
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // Creates the job queue (one worker per processor, 32 KiB temporary allocator each, no
    // processor binding, worker priority level 0) unless it exists; false when it already does.
    // The flag is accepted from the callers as they pass it; it changes nothing.
    bool Start(bool flag);
    // Shuts the workers down (they are woken and joined), frees the job queue and marks the object
    // not started; nothing when not started.
    void Stop();
    bool IsStarted() const { return m_Started; }
    // Null until started.
    JobQueue* GetJobQueue() const { return m_Queue; }

    // Appends (function, userData) when started; dropped otherwise. Any thread.
    void QueueMainThreadCallback(MainThreadCallback* function, void* userData);
    // Main thread: runs the callbacks queued so far, in queue order.
    void RunMainThreadCallbacks();

private:
    struct Callback
    {
        MainThreadCallback* function;
        void* userData;
    };

    JobQueue* m_Queue;
    dynamic_array<Callback> m_Callbacks;
    Mutex m_Mutex;
    bool m_Started;
};

// The process-wide queue, created (and started) on first use and freed by the static clean-up.
BackgroundJobQueue& GetBackgroundJobQueue();
// The queue when it has been created, else null (per-frame steps that must not create it).
BackgroundJobQueue* GetBackgroundJobQueueIfCreated();
// Player shut-down: stops the queue when it exists.
void DestroyBackgroundJobQueue();
