#include "Runtime/Core/Threads/Thread.h"

namespace
{
pthread_t s_MainThreadID{};
bool s_MainThreadRecorded = false;
}

Thread::ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

void Thread::SetMainThreadID()
{
    s_MainThreadID = pthread_self();
    s_MainThreadRecorded = true;
}

bool Thread::CurrentThreadIsMainThread()
{
    return s_MainThreadRecorded && pthread_equal(s_MainThreadID, pthread_self());
}

Thread::ThreadID Thread::GetMainThreadID()
{
    return s_MainThreadID;
}
