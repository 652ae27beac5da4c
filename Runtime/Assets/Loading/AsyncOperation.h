#pragma once
// AsyncOperation: the reference-counted base of every background load (a scene, a resource, an
// asset bundle, an unused-asset unload). Scripts poll it (done, progress) or yield on it; the
// engine finishes it in two halves through the preload manager (PreloadManager.h).
// PreloadManagerOperation adds the status, timings, priority and progress, and the virtual steps
// the preload manager runs: Perform on the preload thread, then IntegrateTimeSliced and
// IntegrateMainThread on the main thread.
//
//     class MyLoad : public PreloadManagerOperation
//     {
//         void Perform() override { ... }                      // preload thread
//         void IntegrateMainThread() override { ... }           // main thread, once
//     };
//     MyLoad* load = new MyLoad();                             // reference count 1: the creator's
//     AsyncOperation::SetCompletionCallback(load, &Done, owner, data, &CleanUp);
//     GetPreloadManager().AddToQueue(load);                    // the queue takes its own reference
//     ...
//     load->Release();                                         // the creator lets go
//
// Reference counts change atomically; the status has one writer per step and is read without a
// lock.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"

class Object;

class AsyncOperation
{
public:
    // Called once when the operation completes, with the owner object (null when it had none).
    typedef void CompletionCallback(Object* owner, void* userData);
    // Called after the callback, or alone when the callback is cancelled or its owner is gone.
    typedef void CompletionCleanup(void* userData);

    AsyncOperation() : m_RefCount(1) {}
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int32_t GetPriority() { return 0; }
    virtual void SetPriority(int32_t priority) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) {}

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the operation.
    void Release();
    int32_t GetReferenceCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // owner may be null. A second installation replaces the first (its clean-up does not run).
    static void SetCompletionCallback(AsyncOperation* operation, CompletionCallback* callback, Object* owner,
                                      void* userData, CompletionCleanup* cleanup);
    // The callback when its owner (if it had one) still exists, then the clean-up; both once.
    static void InvokeCompletionCallback(AsyncOperation* operation);
    // The clean-up alone; the callback never runs.
    static void CancelCompletionCallback(AsyncOperation* operation);
    bool HasCompletionCallback() const { return m_Callback != nullptr || m_Cleanup != nullptr; }

protected:
    virtual ~AsyncOperation() {}

private:
    std::atomic<int32_t> m_RefCount;
    CompletionCallback* m_Callback = nullptr;
    CompletionCleanup* m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    int32_t m_OwnerInstanceID = 0;
};

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum Status
    {
        kStatusQueued = 0,    // created or queued, or being performed
        kStatusPerformed = 1, // the background half has finished
        kStatusDone = 2,
    };

    bool IsDone() override { return GetStatus() == kStatusDone; }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int32_t GetPriority() override { return m_Priority.load(std::memory_order_acquire); }
    void SetPriority(int32_t priority) override { m_Priority.store(priority, std::memory_order_release); }

    // Four timings in milliseconds, reported once at completion.
    virtual void SetFinalTiming(float performMs, float integrateMainThreadMs, float integrateTimeSlicedMs,
                                float totalMs)
    {
    }
    // The background half; runs on the preload thread.
    virtual void Perform() = 0;
    // Main-thread work spread over frames, possibly while Perform still runs; true when nothing
    // remains. budgetMs is the time left this frame.
    virtual bool IntegrateTimeSliced(int32_t budgetMs) { return true; }
    // The final main-thread step, run once.
    virtual void IntegrateMainThread() {}
    // True makes the next per-frame update complete every operation.
    virtual bool MustCompleteNextFrame() { return false; }
    // False makes the preload thread wait, after performing this operation, until the main thread
    // has completed it.
    virtual bool GetAllowParallelExecution() { return true; }
    virtual EngineString GetDebugName() { return EngineString(); }

    int32_t GetStatus() const { return m_Status.load(std::memory_order_acquire); }
    // A full barrier before the store: everything the step did is visible with the status.
    void SetStatus(int32_t status)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_Status.store(status, std::memory_order_seq_cst);
    }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }
    // For an operation with no background work: done at once, never queued.
    void MarkDoneWithoutQueueing()
    {
        SetProgress(1.0f);
        SetStatus(kStatusPerformed);
        SetStatus(kStatusDone);
    }

    // While the per-frame update runs the operation's time-sliced step: the monotonic ticks at
    // the start of the update and the whole frame's loading budget (start 0: none; the step's
    // budget counts from its own start). Work before the step then comes out of the budget
    // instead of being added to the frame.
    uint64_t m_FrameStart = 0;
    int32_t m_FrameBudgetMs = 0;
    // Also under a frame: the time the step leaves unused at the end of the budget, for what the
    // update still does after it (see PreloadManager::UpdatePreloading).
    uint64_t m_FrameReserveNs = 0;
    // Set by a step that ran work under a frame: the monotonic ticks at which its last piece of
    // work ended (0: none, or not reported).
    uint64_t m_LastWorkEnd = 0;
    // Ticks of the preload manager's clock.
    uint64_t m_PerformStart = 0;
    uint64_t m_IntegrateTimeSlicedTotal = 0;
    uint64_t m_PerformDuration = 0;

protected:
    std::atomic<float> m_Progress{0.0f};

private:
    std::atomic<int32_t> m_Status{kStatusQueued};
    std::atomic<int32_t> m_Priority{0};
};
