// Thread attachment, the root domain and EINTR-safe sleeping.
#include "scriptrt/Threads.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "Internal.h"
#include "scriptrt/GC.h"
#include "scriptrt/Log.h"

namespace scriptrt
{

struct Thread
{
    bool isMain;
};
struct Domain
{
    int id;
};

namespace
{
thread_local Thread* t_thread = nullptr;
std::atomic<int> g_attached{0};
Domain g_domain{1};
} // namespace

namespace internal
{

void AttachMainThread()
{
    if (t_thread)
        return;
    // GC_INIT registered the thread that initialised the collector.
    t_thread = new Thread{true};
    ++g_attached;
}

bool CurrentThreadAttached()
{
    return t_thread != nullptr;
}

} // namespace internal

Domain* DomainGet()
{
    return &g_domain;
}
Thread* ThreadCurrent()
{
    return t_thread;
}
bool IsMainThread()
{
    return t_thread && t_thread->isMain;
}
int AttachedThreadCount()
{
    return g_attached.load();
}

Thread* AttachCurrentThread()
{
    if (t_thread)
        return t_thread;
    if (!GC_is_init_called())
    {
        Log(LogLevel::Error, "Cannot attach a thread before the script runtime is initialised");
        return nullptr;
    }
    GC_stack_base base;
    if (GC_get_stack_base(&base) != GC_SUCCESS)
    {
        Log(LogLevel::Error, "Cannot attach a thread to the script runtime: its stack base is unknown");
        return nullptr;
    }
    const int result = GC_register_my_thread(&base);
    if (result != GC_SUCCESS && result != GC_DUPLICATE)
    {
        Log(LogLevel::Error, "Cannot attach a thread to the script runtime (collector error %d)", result);
        return nullptr;
    }
    t_thread = new Thread{false};
    ++g_attached;
    return t_thread;
}

void ThreadDetach(Thread* thread)
{
    if (!thread)
        return;
    if (thread != t_thread)
    {
        Log(LogLevel::Error, "A thread can only detach itself from the script runtime");
        return;
    }
    DetachCurrentThread();
}

void DetachCurrentThread()
{
    if (!t_thread)
        return;
    if (t_thread->isMain)
    {
        Log(LogLevel::Error, "The main thread stays attached to the script runtime");
        return;
    }
    internal::DropThreadObjectCache();
    GC_unregister_my_thread();
    delete t_thread;
    t_thread = nullptr;
    --g_attached;
}

ThreadAttachment::ThreadAttachment() : attachedHere_(ThreadCurrent() == nullptr)
{
    if (attachedHere_)
        attachedHere_ = AttachCurrentThread() != nullptr;
}
ThreadAttachment::~ThreadAttachment()
{
    if (attachedHere_)
        DetachCurrentThread();
}

void SleepFor(int64_t microseconds)
{
    timespec request{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    timespec remaining;
    // A collection stops attached threads with signals; nanosleep then fails with EINTR.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

} // namespace scriptrt
