#include "Runtime/Assets/Loading/PreloadManager.h"

#include <algorithm>
#include <chrono>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"

namespace
{
const PreloadThreadHooks* s_ThreadHooks = nullptr;
const PreloadGenerationHooks* s_GenerationHooks = nullptr;
void (*s_UploadStep)() = nullptr;
PreloadManager* s_Manager = nullptr;
} // namespace

int32_t LoadingTimeBudget(int32_t priority)
{
    switch (priority)
    {
        case 0: return 2;
        case 2: return 10;
        case 4: return 50;
        default: return 4;
    }
}

PreloadManager::PreloadManager()
{
    m_Thread.SetName("QuellinPreload");
    m_Thread.SetPriority(1);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::SetGenerationHooks(const PreloadGenerationHooks* hooks)
{
    s_GenerationHooks = hooks;
}

void CountLoadForGeneration()
{
    if (s_GenerationHooks != nullptr && s_GenerationHooks->countLoad != nullptr)
        s_GenerationHooks->countLoad();
}

const PreloadGenerationHooks* PreloadManager::GetGenerationHooks()
{
    return s_GenerationHooks;
}

void PreloadManager::SetThreadHooks(const PreloadThreadHooks* hooks)
{
    s_ThreadHooks = hooks;
}

void PreloadManager::SetClock(uint64_t (*ticks)(), uint64_t (*ticksToNanoseconds)(uint64_t))
{
    m_Ticks = ticks;
    m_TicksToNanoseconds = ticksToNanoseconds;
}

void PreloadManager::SetShortWait(void (*wait)(int32_t))
{
    m_ShortWait = wait;
}

void PreloadManager::SetUploadStep(void (*step)())
{
    s_UploadStep = step;
}

uint64_t PreloadManager::Ticks() const
{
    return m_Ticks != nullptr ? m_Ticks() : GetMonotonicTicks();
}

uint64_t PreloadManager::ToNanoseconds(uint64_t ticks) const
{
    return m_TicksToNanoseconds != nullptr ? m_TicksToNanoseconds(ticks) : TicksToNanoseconds(ticks);
}

uint64_t PreloadManager::ElapsedNanoseconds(uint64_t fromTicks) const
{
    return ToNanoseconds(Ticks() - fromTicks);
}

void PreloadManager::ShortWait(int32_t milliseconds)
{
    if (m_ShortWait != nullptr)
        m_ShortWait(milliseconds);
    else
        Thread::Sleep(milliseconds / 1000.0);
}

void PreloadManager::SetThreadPriority(int32_t priority)
{
    m_Thread.SetPriority(priority);
}

size_t PreloadManager::GetQueuedCount()
{
    MutexLockGuard guard(m_Mutex);
    return m_Queue.size();
}

size_t PreloadManager::GetIntegratingCount()
{
    MutexLockGuard guard(m_Mutex);
    return m_Integrating.size();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    {
        MutexLockGuard guard(m_Mutex);
        operation->Retain();
        m_Queue.push_back(operation);
    }
    m_WorkSemaphore.Signal();
}

// ---- The preload thread ------------------------------------------------------------------

void* PreloadManager::ThreadEntry(void* userData)
{
    static_cast<PreloadManager*>(userData)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    void* attachment = nullptr;
    if (s_ThreadHooks != nullptr && s_ThreadHooks->attachThread != nullptr && m_ScriptDomain != nullptr)
        attachment = s_ThreadHooks->attachThread(m_ScriptDomain);
    m_ScriptDomain = nullptr;

    m_WorkSemaphore.WaitForSignal();
    GetGlobalCallbacks().beforePreloadOperations.Invoke();
    while (!m_Thread.IsQuitSignaled())
    {
        ProcessSingleOperation();
        // What the operation left on the thread's temporary stack is reclaimed between operations.
        GetMemoryManager().ThreadTempAllocatorFrameMaintenance();
        m_WorkSemaphore.WaitForSignal();
        GetGlobalCallbacks().beforePreloadOperations.Invoke();
    }

    if (s_ThreadHooks != nullptr && s_ThreadHooks->detachThread != nullptr)
        s_ThreadHooks->detachThread(attachment);
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    MutexLockGuard guard(m_Mutex);
    if (m_Queue.empty())
        return nullptr;
    size_t chosen = 0;
    int32_t best = m_Queue[0]->GetPriority();
    for (size_t i = 1; i < m_Queue.size(); ++i)
    {
        const int32_t priority = m_Queue[i]->GetPriority();
        if (priority > best)
        {
            best = priority;
            chosen = i;
        }
    }
    PreloadManagerOperation* operation = m_Queue[chosen];
    m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(chosen));
    m_Integrating.push_back(operation);
    return operation;
}

void PreloadManager::ProcessSingleOperation()
{
    PreloadManagerOperation* operation = TakeNextOperation();
    if (operation == nullptr)
        return;
    operation->m_PerformStart = Ticks();
    operation->Perform();
    operation->m_PerformDuration = Ticks() - operation->m_PerformStart;
    const bool parallel = operation->GetAllowParallelExecution();
    operation->SetStatus(PreloadManagerOperation::kStatusPerformed);
    // The main thread completes it and may release it from here on: it is not touched again.
    {
        std::lock_guard<std::mutex> performed(m_PerformedMutex);
        ++m_PerformedCount;
    }
    m_PerformedCondition.notify_all();
    if (!parallel)
        m_IntegratedSemaphore.WaitForSignal();
}

// ---- The main thread ---------------------------------------------------------------------

void PreloadManager::StartThreadIfNeeded(bool forced)
{
    if (forced || m_Thread.IsRunning())
        return;
    {
        MutexLockGuard guard(m_Mutex);
        if (m_Queue.empty())
            return;
    }
    // A thread that ended (Stop) is joined before it runs again.
    m_Thread.WaitForExit(false);
    m_ScriptDomain =
        s_ThreadHooks != nullptr && s_ThreadHooks->captureDomain != nullptr ? s_ThreadHooks->captureDomain() : nullptr;
    m_Thread.SetTemporaryAllocatorSize(kThreadTemporaryAllocatorSize);
    // Any processor: Linux enforces an affinity mask as a hard pin, where the original platform
    // took it as a hint; pinned to one core, loading would queue behind whatever else runs there.
    m_Thread.Run(&ThreadEntry, this, kThreadStackSize, -1);
}

bool PreloadManager::UpdatePreloadingSingleStep(int32_t flags, int32_t budgetMs)
{
    StartThreadIfNeeded((flags & kStepForced) != 0);
    if (s_UploadStep != nullptr)
        s_UploadStep();

    PreloadManagerOperation* operation;
    {
        MutexLockGuard guard(m_Mutex);
        if (m_Integrating.empty())
            return false;
        operation = m_Integrating.front();
    }
    const int32_t status = operation->GetStatus();
    const uint64_t sliceStart = Ticks();
    operation->m_FrameStart = m_FrameStart;
    operation->m_FrameBudgetMs = m_FrameBudgetMs;
    operation->m_FrameReserveNs = m_FrameStart != 0 ? FrameReserveNs() : 0;
    operation->m_LastWorkEnd = 0;
    const bool sliced = operation->IntegrateTimeSliced(budgetMs);
    const uint64_t sliceEnd = Ticks();
    if (m_FrameStart != 0 && operation->m_LastWorkEnd != 0 && sliceEnd >= operation->m_LastWorkEnd)
        LearnWindUp(sliceEnd - operation->m_LastWorkEnd);
    operation->m_FrameStart = 0;
    operation->m_IntegrateTimeSlicedTotal += sliceEnd - sliceStart;
    if (!sliced)
        return false;
    const bool activationAllowed = operation->GetAllowSceneActivation();
    // The status read before the time-sliced step: an operation that finished performing during
    // it completes at the next step at the earliest.
    if (status != PreloadManagerOperation::kStatusPerformed ||
        !((flags & (kStepForced | kStepSynchronous)) != 0 || activationAllowed))
        return false;
    // Generation still running: advance it, and finish the operation once it is idle.
    if (s_GenerationHooks != nullptr && s_GenerationHooks->isProcessing())
    {
        s_GenerationHooks->step((flags & (kStepForced | kStepSynchronous)) != 0);
        if (s_GenerationHooks->isProcessing())
            return false;
    }

    const uint64_t mainThreadStart = Ticks();
    {
        MutexLockGuard guard(m_Mutex);
        m_Integrating.erase(m_Integrating.begin());
    }
    operation->IntegrateMainThread();
    // What the integration's awakes queued is generated before the operation counts as done.
    if (s_GenerationHooks != nullptr && s_GenerationHooks->isProcessing())
        s_GenerationHooks->waitForAll();
    if (!operation->GetAllowParallelExecution())
        m_IntegratedSemaphore.Signal();

    const uint64_t now = Ticks();
    const uint64_t mainThreadNs = ToNanoseconds(now - mainThreadStart);
    const uint64_t totalNs = ToNanoseconds(now - operation->m_PerformStart);
    const uint64_t performNs = ToNanoseconds(operation->m_PerformDuration);
    const uint64_t slicedNs = ToNanoseconds(operation->m_IntegrateTimeSlicedTotal);
    auto toMs = [](uint64_t ns) { return static_cast<float>(static_cast<double>(ns) * 1e-9) * 1000.0f; };
    operation->SetFinalTiming(toMs(performNs), toMs(mainThreadNs), toMs(slicedNs), toMs(totalNs));

    operation->SetStatus(PreloadManagerOperation::kStatusDone);
    AsyncOperation::InvokeCompletionCallback(operation);
    operation->Release();
    return true;
}

// A step that fills the frame ends its last piece of work at the budget, but the frame goes on:
// the step returns, and so do this update and its caller, each through code and data the step's
// work has pushed out of the caches (one to a few microseconds: several pieces of work). The step
// therefore leaves a reserve unused at the end of the budget. Only the first part of that ending,
// from the last piece of work to the step's return, is timed here; the rest, back to the caller,
// takes up to as much again, so the reserve is twice what was timed. It follows the largest
// recent ending and lets a slow one (an interrupt) fade over a few frames, within a small part of
// the budget. Before anything has been timed, and never below it, the reserve is a tenth of a
// percent of the budget (4 us of 4 ms): whole endings of 2 to 3.5 us were seen on a busy machine.
void PreloadManager::LearnWindUp(uint64_t stepReturnTicks)
{
    const uint64_t sample = 2 * ToNanoseconds(stepReturnTicks);
    const uint64_t faded = m_WindUpReserveNs - m_WindUpReserveNs / 8;
    const uint64_t bound = FrameBudgetNs() / 64;
    m_WindUpReserveNs = std::min(std::max(sample, faded), bound);
}

uint64_t PreloadManager::FrameReserveNs() const
{
    return std::max(m_WindUpReserveNs, FrameBudgetNs() / 1000);
}

uint64_t PreloadManager::FrameBudgetNs() const
{
    return m_FrameBudgetMs > 0 ? static_cast<uint64_t>(m_FrameBudgetMs) * 1000000u : 0;
}

void PreloadManager::UpdatePreloading()
{
    // Before anything else: the budget is the whole update's, not only the operations'.
    const uint64_t frameStart = GetMonotonicTicks();
    bool mustComplete = false;
    {
        MutexLockGuard guard(m_Mutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
        for (PreloadManagerOperation* operation : m_Integrating)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
    }
    if (mustComplete)
    {
        WaitForAllOperations();
        return;
    }

    const int32_t budget = LoadingTimeBudget(GetThreadPriority());
    const uint64_t start = Ticks();
    // Only on the real clock: a start on the monotonic clock means nothing to a test's clock.
    m_FrameStart = m_Ticks == nullptr ? frameStart : 0;
    m_FrameBudgetMs = budget;
    int32_t remaining = budget;
    while (remaining > 0)
    {
        if (!UpdatePreloadingSingleStep(0, remaining))
            break;
        remaining = budget - static_cast<int32_t>(ElapsedNanoseconds(start) / 1000000u);
    }
    m_FrameStart = 0;
}

void PreloadManager::WaitForAllOperations()
{
    const int32_t remembered = GetThreadPriority();
    SetThreadPriority(4);
    for (;;)
    {
        {
            MutexLockGuard guard(m_Mutex);
            if (m_Queue.empty() && m_Integrating.empty())
                break;
        }
        const uint64_t seen = PerformedCount();
        UpdatePreloadingSingleStep(kStepSynchronous, kUnlimitedBudget);
        if (m_ShortWait != nullptr)
            ShortWait(10);
        else
            WaitForPerformed(seen, 10);
        Thread::Sleep(0.001);
    }
    SetThreadPriority(remembered);
}

uint64_t PreloadManager::PerformedCount()
{
    std::lock_guard<std::mutex> performed(m_PerformedMutex);
    return m_PerformedCount;
}

// Something queued, or taken by the thread and not performed yet.
bool PreloadManager::ThreadHasWork()
{
    MutexLockGuard guard(m_Mutex);
    if (!m_Queue.empty())
        return true;
    for (PreloadManagerOperation* operation : m_Integrating)
        if (operation->GetStatus() == PreloadManagerOperation::kStatusQueued)
            return true;
    return false;
}

// The wait is the platform's short wait of at most `milliseconds`; waiting on after the thread
// has finished what the main thread waits for would only delay the next step.
void PreloadManager::WaitForPerformed(uint64_t seen, int32_t milliseconds)
{
    std::unique_lock<std::mutex> performed(m_PerformedMutex);
    m_PerformedCondition.wait_for(performed, std::chrono::milliseconds(milliseconds), [&] {
        if (m_PerformedCount != seen)
            return true;
        performed.unlock();
        const bool busy = ThreadHasWork();
        performed.lock();
        return !busy || m_PerformedCount != seen;
    });
}

void PreloadManager::Stop()
{
    m_Stopping = true;
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();
    for (;;)
    {
        const bool running = m_Thread.IsRunning();
        bool integrating;
        {
            MutexLockGuard guard(m_Mutex);
            integrating = !m_Integrating.empty();
        }
        if (!running && !integrating)
            break;
        UpdatePreloadingSingleStep(kStepForced, kUnlimitedBudget);
        ShortWait(10);
    }
    m_Thread.WaitForExit(true);
    m_WorkSemaphore.Reset();

    std::vector<PreloadManagerOperation*> cancelled;
    {
        MutexLockGuard guard(m_Mutex);
        cancelled.swap(m_Queue);
    }
    // Outside the lock: a clean-up may queue again or release the last reference.
    for (PreloadManagerOperation* operation : cancelled)
    {
        AsyncOperation::CancelCompletionCallback(operation);
        operation->Release();
    }
    m_ScriptDomain = nullptr;
    m_Stopping = false;
}

// ---- The singleton -----------------------------------------------------------------------

PreloadManager& GetPreloadManager()
{
    if (s_Manager == nullptr)
        s_Manager = new PreloadManager();
    return *s_Manager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return s_Manager;
}

void DestroyPreloadManager()
{
    if (s_Manager == nullptr)
        return;
    s_Manager->Stop();
    delete s_Manager;
    s_Manager = nullptr;
}

void UpdatePreloadingPhase()
{
    GetPreloadManager().UpdatePreloading();
}
