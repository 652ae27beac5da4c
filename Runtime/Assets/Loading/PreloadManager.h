#pragma once
// PreloadManager: owns the preload thread "QuellinPreload", the queue of operations waiting to be
// performed and the list of operations waiting to be integrated. The thread performs one
// operation per wake-up, highest priority first; the main thread completes the head of the
// integration list, strictly in the order the thread took them, within a per-frame budget chosen
// by the background loading priority (LoadingTimeBudget).
//
//     GetPreloadManager().AddToQueue(operation);          // the queue takes a reference
//     GetPreloadManager().UpdatePreloading();             // the player loop, once per frame
//     while (!operation->IsDone())                        // a caller that needs the result now
//         GetPreloadManager().UpdatePreloading();
//     ...
//     DestroyPreloadManager();                            // shut-down: stops, cancels the queue
//
// The mutex guards both lists and is held only for list edits and scans. Main thread only,
// except Perform (preload thread).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

class PreloadManagerOperation;

// What the script runtime gives the preload thread, installed by the engine start-up; any entry
// may be null (then the thread is not attached).
struct PreloadThreadHooks
{
    // The runtime's domain, captured on the main thread when the thread starts.
    void* (*captureDomain)();
    // Attaches the calling thread to the domain; the token goes to detachThread.
    void* (*attachThread)(void* domain);
    void (*detachThread)(void* token);
};

// Generation that loads wait for (procedural materials), installed by the engine start-up: while
// it is processing, the integration step advances it instead of finishing an operation, and an
// operation's integration waits for what it started, so the first frame shows generated textures.
struct PreloadGenerationHooks
{
    bool (*isProcessing)();
    void (*step)(bool blocking);
    void (*waitForAll)();
    // Counts a load operation (of assets or of a scene) that begins reading, on the preload thread.
    void (*countLoad)();
};

// Counts a load that begins reading with the installed generation, if any.
void CountLoadForGeneration();

// The per-frame integration budget in whole milliseconds for a background loading priority.
int32_t LoadingTimeBudget(int32_t priority);

class PreloadManager
{
public:
    enum StepFlags
    {
        kStepForced = 1,      // stopping: the thread is not started, activation is waived
        kStepSynchronous = 2, // waiting for everything: activation is waived
    };
    static const int32_t kUnlimitedBudget = 0x7fffffff;
    // The preload thread's stack. Deep object graphs read recursively, above all under the
    // address sanitizer, need far more than a small worker stack.
    static const size_t kThreadStackSize = 1024 * 1024;
    static const uint64_t kThreadTemporaryAllocatorSize = 0x40000;

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference and queues the operation; the thread starts at the next step.
    void AddToQueue(PreloadManagerOperation* operation);
    // The per-frame step (see the class note).
    void UpdatePreloading();
    // One attempt to complete the head of the integration list; true when it completed one.
    bool UpdatePreloadingSingleStep(int32_t flags, int32_t budgetMs);
    // Completes every queued and integrating operation before it returns.
    void WaitForAllOperations();
    // Stops the thread after completing what it took; queued operations are cancelled (their
    // clean-up runs, their callback never) and released. A later step with work starts it again.
    void Stop();
    // True while Stop finishes what was already read: a scene load ended then does not open its
    // scene (the run is ending; its scripts would wake among managers already going).
    bool IsStopping() const { return m_Stopping; }

    // The background loading priority: the thread's priority level and the budget's index.
    void SetThreadPriority(int32_t priority);
    int32_t GetThreadPriority() const { return m_Thread.GetPriority(); }

    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    size_t GetQueuedCount();
    size_t GetIntegratingCount();

    // The absolute tick clock and its conversion to nanoseconds (null: the monotonic clock).
    void SetClock(uint64_t (*ticks)(), uint64_t (*ticksToNanoseconds)(uint64_t));
    // The short wait between the steps of WaitForAllOperations and Stop (null: a real sleep).
    void SetShortWait(void (*wait)(int32_t milliseconds));

    static void SetThreadHooks(const PreloadThreadHooks* hooks);
    // The asynchronous texture upload's step, run before each integration step (null: none),
    // installed by the engine start-up for every manager. A load held by an upload then advances
    // while it is waited for without frames (WaitForAllOperations, Stop, a caller stepping
    // UpdatePreloading alone), since nothing else steps the uploads then.
    static void SetUploadStep(void (*step)());
    static void SetGenerationHooks(const PreloadGenerationHooks* hooks);
    static const PreloadGenerationHooks* GetGenerationHooks();

private:
    static void* ThreadEntry(void* userData);
    void Run();
    void ProcessSingleOperation();
    PreloadManagerOperation* TakeNextOperation();
    void StartThreadIfNeeded(bool forced);
    uint64_t Ticks() const;
    uint64_t ToNanoseconds(uint64_t ticks) const;
    uint64_t ElapsedNanoseconds(uint64_t fromTicks) const;
    void ShortWait(int32_t milliseconds);
    // WaitForAllOperations' short wait when no platform wait is installed: ends as soon as the
    // preload thread finishes an operation after `seen` performed ones, or has none to perform.
    void WaitForPerformed(uint64_t seen, int32_t milliseconds);
    uint64_t PerformedCount();
    bool ThreadHasWork();
    // The end-of-frame reserve a step leaves (see the .cpp): learned from the time between a
    // step's last piece of work and its return.
    void LearnWindUp(uint64_t stepReturnTicks);
    uint64_t FrameReserveNs() const;
    uint64_t FrameBudgetNs() const;

    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    Semaphore m_IntegratedSemaphore;
    Mutex m_Mutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Integrating;
    void* m_ScriptDomain = nullptr;
    // Operations the preload thread has performed, and the wake-up of a waiting main thread.
    std::mutex m_PerformedMutex;
    std::condition_variable m_PerformedCondition;
    uint64_t m_PerformedCount = 0;

    uint64_t (*m_Ticks)() = nullptr;
    uint64_t (*m_TicksToNanoseconds)(uint64_t) = nullptr;
    void (*m_ShortWait)(int32_t) = nullptr;
    // While UpdatePreloading runs on the real clock: the monotonic ticks at its start and the
    // frame's budget (start 0 otherwise).
    uint64_t m_FrameStart = 0;
    int32_t m_FrameBudgetMs = 0;
    bool m_Stopping = false;
    // What the end-of-frame reserve has learned so far (see the .cpp).
    uint64_t m_WindUpReserveNs = 0;
};

// The singleton, created on first use.
PreloadManager& GetPreloadManager();
// Null until the first GetPreloadManager.
PreloadManager* GetPreloadManagerPtr();
// Stops the manager when it exists; frees it.
void DestroyPreloadManager();
// The player-loop phase: UpdatePreloading of the singleton.
void UpdatePreloadingPhase();
