#pragma once
// Thread: every thread the engine starts. The main thread's identity is recorded once
// during early start-up and read by every main-thread check.

#include <pthread.h>

class Thread
{
public:
    using ThreadID = pthread_t;

    static ThreadID GetCurrentThreadID();
    static void SetMainThreadID();
    static bool CurrentThreadIsMainThread();
    static ThreadID GetMainThreadID();
};
