#pragma once
// Thread: every thread the engine starts. The creator sets the name, priority level and
// temporary allocator size, runs the thread once, and joins it before destroying or
// running it again. The body polls IsQuitSignaled to know when to stop.
//
//     static void* WorkerLoop(void* userData)
//     {
//         Thread* self = static_cast<Worker*>(userData)->thread;
//         while (!self->IsQuitSignaled())
//             ... // work
//         return nullptr;
//     }
//
//     Thread thread;
//     thread.SetName("AsyncReadManager");          // kept in full; the OS sees 15 characters
//     thread.SetTemporaryAllocatorSize(32 * 1024);
//     thread.Run(WorkerLoop, &worker);             // default stack, any processor
//     ...
//     thread.WaitForExit();                         // signals quit, then joins
//
// The main thread's identity is recorded during early start-up and read by every
// main-thread check; recording it again (tests do) is safe while other threads check it.

#include "Runtime/Core/Threads/ThreadPriority.h"

#include <cstddef>
#include <cstdint>
#include <pthread.h>

class Thread
{
public:
    using ThreadID = pthread_t;
    typedef void* (*EntryFunction)(void* userData);

    // Linux refuses thread names longer than this.
    static constexpr size_t kMaxOSNameLength = 15;

    Thread();
    // Does not stop a running thread: join it first.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(userData) on a new thread. stackSize 0 takes the system default;
    // processorMask has one bit per processor the thread may run on, -1 for any.
    void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int32_t processorMask = -1);
    // When signalQuit is set and the thread runs, asks it to quit; then joins it.
    void WaitForExit(bool signalQuit = true);
    // Asks the body to stop; it sees this through IsQuitSignaled.
    void SignalQuit();

    bool IsRunning() const;
    bool IsQuitSignaled() const;

    // A priority level (ThreadPriority.h); applied at once when the thread runs, else when
    // it starts. Default kThreadPriorityNormal.
    void SetPriority(int32_t level);
    int32_t GetPriority() const { return m_Priority; }
    // The scheduling priority the thread had right after creation (0 before that).
    int32_t GetCreationPriority() const { return m_CreationPriority; }
    int32_t GetProcessorMask() const { return m_ProcessorMask; }

    // Not copied: the text must outlive the thread. Null for an unnamed thread.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    // Size in bytes of the thread's temporary (kMemTempAlloc) stack. Default 65536.
    void SetTemporaryAllocatorSize(uint64_t size) { m_TemporaryAllocatorSize = size; }
    uint64_t GetTemporaryAllocatorSize() const { return m_TemporaryAllocatorSize; }

    // Sleeps the calling thread; interruptions by signals do not cut it short.
    static void Sleep(double seconds);
    // The interval Sleep asks the system for: whole seconds taken in single precision,
    // the rest in whole microseconds. Negative and NaN give zero.
    static void SplitSleepDuration(double seconds, int64_t& outWholeSeconds, int64_t& outNanoseconds);

    static ThreadID GetCurrentThreadID();
    static void SetMainThreadID();
    static bool CurrentThreadIsMainThread();
    static ThreadID GetMainThreadID();

private:
    static void* ThreadEntry(void* argument);
    void ApplyPriority();
    void Join();
    bool HasHandle() const { return m_Thread != ThreadID(); }

    ThreadID m_Thread; // zero when no thread runs or after a join
    int32_t m_CreationPriority;
    int32_t m_ProcessorMask;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    bool m_Running;       // written with sequentially consistent stores
    bool m_QuitRequested; // likewise
    int32_t m_Priority;
    uint64_t m_TemporaryAllocatorSize;
    const char* m_Name;
};
