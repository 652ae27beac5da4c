#include "Runtime/GI/HLRTThreadGroup.h"

#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
template<class T>
T* NewGI()
{
    void* memory = GetMemoryManager().Allocate(sizeof(T), 16, kMemGI, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) T();
}

template<class T>
void DeleteGI(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    GetMemoryManager().Deallocate(object, kMemGI);
}
} // namespace

HLRTThreadGroup* HLRTThreadGroup::Create(int32_t threadCount)
{
    void* memory =
        GetMemoryManager().Allocate(sizeof(HLRTThreadGroup), 16, kMemGI, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) HLRTThreadGroup(threadCount);
}

HLRTThreadGroup::HLRTThreadGroup(int32_t threadCount)
    : m_ThreadCount(threadCount < 1 ? 1 : threadCount), m_Threads(kMemDynamicArray), m_Workers(kMemDynamicArray)
{
}

void HLRTThreadGroup::Release()
{
    this->~HLRTThreadGroup();
    GetMemoryManager().Deallocate(this, kMemGI);
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    DestroyWorkers();
}

void HLRTThreadGroup::StartThreads()
{
    DestroyWorkers();
    m_Threads.resize_initialized(GetNumThreads(), nullptr);
    m_Workers.resize_initialized(GetNumThreads(), nullptr);
    CreateWorkers();
}

void HLRTThreadGroup::StopThreads()
{
    DestroyWorkers();
}

int32_t HLRTThreadGroup::GetLiveThreadCount() const
{
    int32_t live = 0;
    for (Thread* thread : m_Threads)
        if (thread != nullptr && thread->IsRunning())
            ++live;
    return live;
}

void HLRTThreadGroup::CreateWorkers()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
        m_Threads[i] = NewGI<Thread>();
    for (size_t i = 0; i < m_Workers.size(); ++i)
    {
        EnlightenWorkerRecord* record = NewGI<EnlightenWorkerRecord>();
        record->wake = NewGI<Semaphore>();
        record->done = NewGI<Semaphore>();
        m_Workers[i] = record;
    }
    PrintConsole("Setting up %d worker threads for Enlighten.\n", GetNumThreads());
    for (int32_t i = 0; i < GetNumThreads(); ++i)
    {
        EnlightenWorkerRecord* record = m_Workers[i];
        record->task = nullptr;
        record->thread = m_Threads[i];
        record->wake->Reset();
        record->thread->SetName(kThreadName);
        record->thread->Run(WorkerLoop, record, 0, -1);
    }
}

void* HLRTThreadGroup::WorkerLoop(void* userData)
{
    EnlightenWorkerRecord* record = static_cast<EnlightenWorkerRecord*>(userData);
    Thread* thread = record->thread;
    thread->SetPriority(kThreadPriorityBelowNormal);
    PrintConsole("  Thread -> id: %llx -> priority: %d \n",
                 static_cast<unsigned long long>(Thread::GetCurrentThreadID()), thread->GetPriority());
    while (!thread->IsQuitSignaled())
    {
        record->wake->WaitForSignal();
        if (thread->IsQuitSignaled())
            break;
        if (record->task != nullptr)
            RunTask(*record->task);
        record->task = nullptr;
        // A surplus wake signal must not start the same task twice.
        record->wake->Reset();
        record->done->Signal();
    }
    return nullptr;
}

void HLRTThreadGroup::RunTask(const Enlighten::ThreadGroupTask& task)
{
    while (Enlighten::ExecuteTaskStep(task.m_WorkerContext, task.m_WorkerIndex))
        if (task.m_Stop != nullptr && task.m_Stop->ShouldStop())
            break;
}

void HLRTThreadGroup::RunTasks(Enlighten::ThreadGroupTask* tasks)
{
    for (int32_t i = 0; i < GetNumThreads() && i < static_cast<int32_t>(m_Workers.size()); ++i)
    {
        EnlightenWorkerRecord* record = m_Workers[i];
        record->task = &tasks[i];
        record->done->Reset();
        record->wake->Signal();
    }
    for (int32_t i = 0; i < GetNumThreads() && i < static_cast<int32_t>(m_Workers.size()); ++i)
        m_Workers[i]->done->WaitForSignal();
}

void HLRTThreadGroup::StopWorkers()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        Thread* thread = m_Threads[i];
        if (thread == nullptr)
            continue;
        thread->SignalQuit();
        if (i < m_Workers.size() && m_Workers[i] != nullptr)
            m_Workers[i]->wake->Signal();
        thread->WaitForExit(false);
    }
}

void HLRTThreadGroup::DestroyWorkers()
{
    StopWorkers();
    for (Thread*& thread : m_Threads)
    {
        DeleteGI(thread);
        thread = nullptr;
    }
    for (EnlightenWorkerRecord*& record : m_Workers)
    {
        if (record == nullptr)
            continue;
        DeleteGI(record->wake);
        DeleteGI(record->done);
        DeleteGI(record);
        record = nullptr;
    }
}
