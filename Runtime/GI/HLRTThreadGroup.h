#pragma once
// HLRTThreadGroup: the "EnlightenWorker" threads the GI kit's update manager solves on. The kit
// starts them once, hands one task per worker to RunTasks for every parallel step of a solve and
// waits for all; StopThreads (or destruction) joins them.
//
//     HLRTThreadGroup* group = HLRTThreadGroup::Create(workerCount);   // no thread yet
//     properties.m_ThreadGroup = group;                               // the kit starts it
//     ...
//     group->Release();                                                // kit, at tear-down
//
// StartThreads and StopThreads must not overlap a RunTasks call (the kit's solve thread runs
// tasks; the GI manager flushes and stops the kit's worker before releasing it).

#include <cstdint>

#include "Kits/GI/EnlightenUpdateManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class Semaphore;
class Thread;

// One worker: its thread, the task it runs next, and the two semaphores of the hand-off.
struct EnlightenWorkerRecord
{
    Thread* thread = nullptr;
    Enlighten::ThreadGroupTask* task = nullptr;
    Semaphore* wake = nullptr;
    Semaphore* done = nullptr;
};

class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    // GI memory, 16-byte aligned; threadCount below 1 counts as 1.
    static HLRTThreadGroup* Create(int32_t threadCount);
    explicit HLRTThreadGroup(int32_t threadCount);

    void Release() override;
    ~HLRTThreadGroup() override;
    void StartThreads() override;
    void StopThreads() override;
    int32_t GetNumThreads() const override { return m_ThreadCount; }
    void RunTasks(Enlighten::ThreadGroupTask* tasks) override;

    // Threads that exist right now (for checks).
    int32_t GetLiveThreadCount() const;

    static constexpr const char* kThreadName = "EnlightenWorker";

private:
    static void* WorkerLoop(void* userData);
    static void RunTask(const Enlighten::ThreadGroupTask& task);
    void CreateWorkers();
    void StopWorkers();
    void DestroyWorkers();

    int32_t m_ThreadCount = 1;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<EnlightenWorkerRecord*> m_Workers;
};
