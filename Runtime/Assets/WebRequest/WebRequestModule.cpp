#include "Runtime/Assets/WebRequest/WebRequestModule.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <vector>

#include "Runtime/Assets/WebRequest/WebRequestHandlers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

namespace
{
struct InFlight
{
    void* request;
    void (*cancel)(void*);
    int32_t state; // 2: in progress
};

struct ModuleState
{
    std::mutex lock;
    std::vector<InFlight> inFlight;
    // Clean-ups cancelling requests outside the lock; a request may not go while one runs.
    int32_t cancelling = 0;
    std::condition_variable cancelled;
    std::list<DownloadHandlerStream*> delivery;
    JobQueue* jobQueue = nullptr;
    bool initialized = false;
};

ModuleState& State()
{
    static ModuleState s_State;
    return s_State;
}
} // namespace

void RegisterModule_WebRequest()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&WebRequestModuleInitialize);
    modules.m_CleanupHooks.Register(&WebRequestModuleCleanup);
}

void WebRequestModuleInitialize()
{
    ModuleState& state = State();
    if (state.initialized)
        return;
    GetGlobalCallbacks().didInitializeGraphics.Register(&CreateWebRequestJobQueue);
    PlayerLoopCallbacks[kPlayerLoopWebRequestSlot] = &UpdateWebRequests;
    state.initialized = true;
}

bool IsWebRequestModuleInitialized()
{
    return State().initialized;
}

void CreateWebRequestJobQueue()
{
    ModuleState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.jobQueue != nullptr)
            return;
    }
    void* memory = LabeledNew(sizeof(JobQueue), kMemWebRequest, alignof(JobQueue), __FILE__, __LINE__);
    JobQueue* queue = new (memory) JobQueue(16, 0x8000, -1, 2, "QuellinWebRequestJobs", "Worker Thread");
    queue->SetWorkerThreadPriority(2);
    std::lock_guard<std::mutex> guard(state.lock);
    state.jobQueue = queue;
}

JobQueue* GetWebRequestJobQueue()
{
    std::lock_guard<std::mutex> guard(State().lock);
    return State().jobQueue;
}

void WebRequestModuleCleanup()
{
    ModuleState& state = State();
    if (!state.initialized)
        return;
    std::vector<InFlight> running;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        running = state.inFlight;
        ++state.cancelling;
    }
    // Outside the lock (a cancel waits for a report in progress, which may finish its request);
    // a request being destroyed meanwhile waits in RemoveInFlightRequestBeforeDestroy.
    for (const InFlight& entry : running)
        if (entry.state == 2)
            entry.cancel(entry.request);
    {
        std::lock_guard<std::mutex> guard(state.lock);
        --state.cancelling;
    }
    state.cancelled.notify_all();
    GetGlobalCallbacks().didInitializeGraphics.Unregister(&CreateWebRequestJobQueue);
    JobQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        queue = state.jobQueue;
        state.jobQueue = nullptr;
    }
    if (queue != nullptr)
    {
        // Runs what was queued (cancel-and-release jobs) and joins the workers.
        queue->Shutdown(JobQueue::kShutdownWhenIdle);
        queue->~JobQueue();
        LabeledDelete(queue, kMemWebRequest);
    }
    if (PlayerLoopCallbacks[kPlayerLoopWebRequestSlot] == &UpdateWebRequests)
        PlayerLoopCallbacks[kPlayerLoopWebRequestSlot] = nullptr;
    std::list<DownloadHandlerStream*> delivery;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        delivery.swap(state.delivery);
    }
    for (DownloadHandlerStream* handler : delivery)
        handler->Release();
    state.initialized = false;
}

void AddInFlightRequest(void* request, void (*cancel)(void*))
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().inFlight.push_back(InFlight{request, cancel, 2});
}

void RemoveInFlightRequest(void* request)
{
    std::lock_guard<std::mutex> guard(State().lock);
    auto& list = State().inFlight;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const InFlight& e) { return e.request == request; }),
               list.end());
}

void RemoveInFlightRequestBeforeDestroy(void* request)
{
    ModuleState& state = State();
    std::unique_lock<std::mutex> guard(state.lock);
    state.cancelled.wait(guard, [&] { return state.cancelling == 0; });
    auto& list = state.inFlight;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const InFlight& e) { return e.request == request; }),
               list.end());
}

size_t GetInFlightRequestCount()
{
    std::lock_guard<std::mutex> guard(State().lock);
    return State().inFlight.size();
}

void AddToDeliveryList(DownloadHandlerStream* handler)
{
    handler->Retain();
    std::lock_guard<std::mutex> guard(State().lock);
    State().delivery.push_back(handler);
}

size_t GetDeliveryListSize()
{
    std::lock_guard<std::mutex> guard(State().lock);
    return State().delivery.size();
}

void UpdateWebRequests()
{
    ModuleState& state = State();
    std::vector<DownloadHandlerStream*> handlers;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        handlers.assign(state.delivery.begin(), state.delivery.end());
    }
    for (DownloadHandlerStream* handler : handlers)
    {
        if (!handler->Deliver())
            continue;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            state.delivery.remove(handler);
        }
        handler->Release();
    }
}
