#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sched.h>

namespace
{
// Read by every thread's main-thread checks while the main thread may record itself again
// (start-up code and tests do): both words are atomic, the flag published after the id.
std::atomic<pthread_t> s_MainThreadID{};
std::atomic<bool> s_MainThreadRecorded{false};

// Per-thread memory: the thread's temporary (kMemTempAlloc) stack of the configured size is set up
// before the body runs and released after it.
void ThreadMemorySetUp(uint64_t temporaryAllocatorSize)
{
    GetMemoryManager().InitializeThreadTempAllocator(static_cast<size_t>(temporaryAllocatorSize));
}

void ThreadMemoryCleanUp()
{
    GetMemoryManager().ThreadCleanup();
}

// Restricts the calling thread to the processors in mask that the process may use; a
// mask that names none of them leaves the thread where it is.
void ApplyProcessorMask(int32_t mask)
{
    if (mask == 0 || mask == -1)
        return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (pthread_getaffinity_np(pthread_self(), sizeof(allowed), &allowed) != 0)
        return;
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    for (int cpu = 0; cpu < 32; ++cpu)
    {
        if ((static_cast<uint32_t>(mask) >> cpu) & 1u && CPU_ISSET(cpu, &allowed))
            CPU_SET(cpu, &wanted);
    }
    if (CPU_COUNT(&wanted) > 0)
        pthread_setaffinity_np(pthread_self(), sizeof(wanted), &wanted);
}

// Names the calling thread for debuggers and tools. Linux takes at most 15 bytes: cut
// there, without splitting a UTF-8 sequence.
void ApplyOSThreadName(const char* name)
{
    char shortName[Thread::kMaxOSNameLength + 1];
    size_t length = std::strlen(name);
    if (length > Thread::kMaxOSNameLength)
    {
        length = Thread::kMaxOSNameLength;
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(shortName, name, length);
    shortName[length] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}

const char* NameForMessages(const char* name)
{
    return name != nullptr ? name : "";
}
}

Thread::Thread()
    : m_Thread()
    , m_CreationPriority(0)
    , m_ProcessorMask(0)
    , m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_Priority(kThreadPriorityNormal)
    , m_TemporaryAllocatorSize(65536)
    , m_Name(nullptr)
{
}

Thread::~Thread()
{
}

void* Thread::ThreadEntry(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    ThreadMemorySetUp(thread->m_TemporaryAllocatorSize);
    ApplyProcessorMask(thread->m_ProcessorMask);
    if (thread->m_Name != nullptr)
        ApplyOSThreadName(thread->m_Name);

    void* result = thread->m_EntryPoint(thread->m_UserData);

    // The owner may destroy the Thread as soon as it sees this: do not touch it after.
    __atomic_store_n(&thread->m_Running, false, __ATOMIC_SEQ_CST);
    ThreadMemoryCleanUp();
    return result;
}

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int32_t processorMask)
{
    if (HasHandle())
    {
        char message[256];
        std::snprintf(message, sizeof(message), "Thread '%s' was run again before it was joined; it is left as it is.",
                      NameForMessages(m_Name));
        LogErrorMessage(message);
        return;
    }

    m_UserData = userData;
    m_EntryPoint = entry;
    __atomic_store_n(&m_Running, true, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_QuitRequested, false, __ATOMIC_SEQ_CST);
    m_CreationPriority = 0;
    m_ProcessorMask = processorMask;

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize); // too small: the default stays
        usedAttributes = &attributes;
    }
    const int result = pthread_create(&m_Thread, usedAttributes, ThreadEntry, this);
    if (usedAttributes != nullptr)
        pthread_attr_destroy(usedAttributes);

    if (result != 0)
    {
        // Nothing runs: say so, rather than leave the thread reported as running forever.
        m_Thread = ThreadID();
        __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
        char message[256];
        std::snprintf(message, sizeof(message), "Failed to create thread '%s': %s", NameForMessages(m_Name),
                      std::strerror(result));
        LogMessage(message, result, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }

    int policy = 0;
    int priority = 0;
    if (GetThreadSchedulerCalls().getParameters(m_Thread, &policy, &priority) == 0)
        m_CreationPriority = priority;

    if (m_Priority != kThreadPriorityNormal)
        ApplyPriority();
}

void Thread::ApplyPriority()
{
    const ThreadSchedulerCalls& calls = GetThreadSchedulerCalls();
    int policy = 0;
    int current = 0;
    if (calls.getParameters(m_Thread, &policy, &current) != 0)
        return;
    const int target = ComputeThreadPriority(m_Priority, calls.priorityMinimum(policy), calls.priorityMaximum(policy),
                                             m_CreationPriority);
    if (target != current)
        calls.setParameters(m_Thread, policy, target); // refused changes are ignored
}

void Thread::SetPriority(int32_t level)
{
    if (level == m_Priority)
        return;
    m_Priority = level;
    if (IsRunning() && HasHandle())
        ApplyPriority();
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    Join();
    __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
}

void Thread::Join()
{
    if (!HasHandle())
        return;
    char message[256];
    if (pthread_equal(m_Thread, pthread_self()))
    {
        // The join below is still attempted; the system refuses it and that is logged too.
        std::snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", NameForMessages(m_Name));
        LogErrorMessage(message);
    }
    const int result = pthread_join(m_Thread, nullptr);
    if (result != 0)
    {
        std::snprintf(message, sizeof(message), "Error joining threads: %d", result);
        LogErrorMessage(message);
    }
    m_Thread = ThreadID();
}

void Thread::SignalQuit()
{
    __atomic_store_n(&m_QuitRequested, true, __ATOMIC_SEQ_CST);
}

bool Thread::IsRunning() const
{
    return __atomic_load_n(&m_Running, __ATOMIC_SEQ_CST);
}

bool Thread::IsQuitSignaled() const
{
    return __atomic_load_n(&m_QuitRequested, __ATOMIC_SEQ_CST);
}

void Thread::SplitSleepDuration(double seconds, int64_t& outWholeSeconds, int64_t& outNanoseconds)
{
    if (!(seconds > 0.0))
        seconds = 0.0;            // negative and NaN sleep for no time
    const double kLongest = 1e15; // about 31 million years; keeps time_t in range
    if (seconds > kLongest)
        seconds = kLongest;

    const double whole = std::floor(static_cast<double>(static_cast<float>(seconds)));
    const double fraction = seconds - whole;
    int64_t wholeSeconds = static_cast<int64_t>(whole);
    int64_t nanoseconds = static_cast<int64_t>(fraction * 1e6) * 1000;
    // Single precision can land a microsecond or more away from the true whole seconds
    // (from about 16 s up), and the system refuses nanoseconds outside [0, 1e9).
    const int64_t kSecond = 1000000000;
    if (nanoseconds < 0)
    {
        const int64_t borrow = (-nanoseconds + kSecond - 1) / kSecond;
        wholeSeconds -= borrow;
        nanoseconds += borrow * kSecond;
    }
    wholeSeconds += nanoseconds / kSecond;
    nanoseconds %= kSecond;
    outWholeSeconds = wholeSeconds;
    outNanoseconds = nanoseconds;
}

void Thread::Sleep(double seconds)
{
    int64_t wholeSeconds, nanoseconds;
    SplitSleepDuration(seconds, wholeSeconds, nanoseconds);
    timespec request;
    request.tv_sec = static_cast<time_t>(wholeSeconds);
    request.tv_nsec = static_cast<long>(nanoseconds);

    // A signal (the collector's thread stops, among others) must not cut the sleep short.
    timespec remaining;
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

Thread::ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

void Thread::SetMainThreadID()
{
    s_MainThreadID.store(pthread_self(), std::memory_order_relaxed);
    s_MainThreadRecorded.store(true, std::memory_order_release);
}

bool Thread::CurrentThreadIsMainThread()
{
    return s_MainThreadRecorded.load(std::memory_order_acquire) &&
           pthread_equal(s_MainThreadID.load(std::memory_order_relaxed), pthread_self());
}

Thread::ThreadID Thread::GetMainThreadID()
{
    return s_MainThreadID.load(std::memory_order_relaxed);
}
