// System.Threading: Monitor over the runtime's monitor table, Interlocked over atomic_ref, and
// Thread over pthreads whose bodies run attached to the collector.
#include "scriptrt/Threading.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>

#include "CorlibReflect.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/GC.h"
#include "scriptrt/Log.h"
#include "scriptrt/String.h"
#include "scriptrt/Threads.h"

using scriptrt::Ref;
using System::Object;
using System::String;
using namespace System::Threading;

SCRIPTRT_REFLECT_CORLIB(System::Threading::SynchronizationLockException, "System.Threading", SCRIPTRT_CTOR_SIG(void()),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>)));
SCRIPTRT_REFLECT_CORLIB(System::Threading::ThreadStateException, "System.Threading", SCRIPTRT_CTOR_SIG(void()),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>)));
SCRIPTRT_REFLECT_CORLIB(System::Threading::Monitor, "System.Threading", SCRIPT_METHOD_SIG(Enter, void(Ref<Object>)),
                        SCRIPT_METHOD_SIG(Enter, void(Ref<Object>, bool&)),
                        SCRIPT_METHOD_SIG(TryEnter, bool(Ref<Object>)),
                        SCRIPT_METHOD_SIG(TryEnter, bool(Ref<Object>, int32_t)), SCRIPT_METHOD(Exit),
                        SCRIPT_METHOD(IsEntered), SCRIPT_METHOD_SIG(Wait, bool(Ref<Object>)),
                        SCRIPT_METHOD_SIG(Wait, bool(Ref<Object>, int32_t)), SCRIPT_METHOD(Pulse),
                        SCRIPT_METHOD(PulseAll));
SCRIPTRT_REFLECT_CORLIB(
    System::Threading::Interlocked, "System.Threading",
    SCRIPT_METHOD_SIG(CompareExchange, int32_t(int32_t&, int32_t, int32_t)),
    SCRIPT_METHOD_SIG(CompareExchange, int64_t(int64_t&, int64_t, int64_t)),
    SCRIPT_METHOD_SIG(CompareExchange, float(float&, float, float)),
    SCRIPT_METHOD_SIG(CompareExchange, double(double&, double, double)),
    SCRIPT_METHOD_SIG(CompareExchange, Ref<Object>(Ref<Object>&, Ref<Object>, Ref<Object>)),
    SCRIPT_GENERIC_DEFINITION(CompareExchange, 3), SCRIPT_METHOD_SIG(Exchange, int32_t(int32_t&, int32_t)),
    SCRIPT_METHOD_SIG(Exchange, int64_t(int64_t&, int64_t)), SCRIPT_METHOD_SIG(Exchange, float(float&, float)),
    SCRIPT_METHOD_SIG(Exchange, double(double&, double)),
    SCRIPT_METHOD_SIG(Exchange, Ref<Object>(Ref<Object>&, Ref<Object>)),
    SCRIPT_METHOD_SIG(Increment, int32_t(int32_t&)), SCRIPT_METHOD_SIG(Increment, int64_t(int64_t&)),
    SCRIPT_METHOD_SIG(Decrement, int32_t(int32_t&)), SCRIPT_METHOD_SIG(Decrement, int64_t(int64_t&)),
    SCRIPT_METHOD_SIG(Add, int32_t(int32_t&, int32_t)), SCRIPT_METHOD_SIG(Add, int64_t(int64_t&, int64_t)),
    SCRIPT_METHOD(Read));
SCRIPTRT_REFLECT_CORLIB(System::Threading::Thread, "System.Threading", SCRIPT_PRIVATE_FIELD(start),
                        SCRIPT_PRIVATE_FIELD(name), SCRIPT_PRIVATE_FIELD(managedThreadId), SCRIPT_PRIVATE_FIELD(state),
                        SCRIPT_PRIVATE_FIELD(isBackground), SCRIPTRT_CTOR_SIG(void(Ref<ThreadStart>)),
                        SCRIPT_METHOD(Start), SCRIPT_METHOD_SIG(Join, void()), SCRIPT_METHOD_SIG(Join, bool(int32_t)),
                        SCRIPT_METHOD_SIG(Join, bool(System::TimeSpan)), SCRIPT_METHOD_SIG(Sleep, void(int32_t)),
                        SCRIPT_METHOD_SIG(Sleep, void(System::TimeSpan)), SCRIPT_METHOD(Yield),
                        SCRIPT_METHOD(MemoryBarrier), SCRIPT_METHOD_SIG(VolatileRead, int32_t(int32_t&)),
                        SCRIPT_METHOD_SIG(VolatileWrite, void(int32_t&, int32_t)),
                        SCRIPT_METHOD_SIG(VolatileRead, Ref<System::Object>(Ref<System::Object>&)),
                        SCRIPT_METHOD_SIG(VolatileWrite, void(Ref<System::Object>&, Ref<System::Object>)),
                        SCRIPT_PROPERTY(CurrentThread), SCRIPT_PROPERTY(IsAlive), SCRIPT_PROPERTY(IsBackground),
                        SCRIPT_PROPERTY(Name), SCRIPT_PROPERTY(ManagedThreadId));

namespace
{

[[noreturn]] void RaiseUnowned()
{
    scriptrt::Throw(SynchronizationLockException::New(
        String::FromUTF8("Object synchronization method was called from an unsynchronized block of code.")));
}

Object* Checked(const Ref<Object>& obj)
{
    if (!obj.object())
        scriptrt::RaiseArgumentNull("obj");
    return obj.object();
}

template<class T>
T CompareExchangeValue(T& location, T value, T comparand)
{
    std::atomic_ref<T> slot(location);
    slot.compare_exchange_strong(comparand, value);
    return comparand;
}

// Floats compare by bits, as the processor's exchange does.
template<class T, class Bits>
T CompareExchangeBits(T& location, T value, T comparand)
{
    static_assert(sizeof(T) == sizeof(Bits));
    Bits v, c;
    memcpy(&v, &value, sizeof v);
    memcpy(&c, &comparand, sizeof c);
    std::atomic_ref<Bits> slot(*reinterpret_cast<Bits*>(&location));
    slot.compare_exchange_strong(c, v);
    T out;
    memcpy(&out, &c, sizeof out);
    return out;
}

std::atomic<int32_t> g_nextThreadId{1};

// The calling thread's Thread object, in uncollectable memory so the collector sees it.
thread_local Object** t_currentThread = nullptr;

void SetCurrent(Object* thread)
{
    if (!t_currentThread)
        t_currentThread = static_cast<Object**>(scriptrt::AllocUncollectable(sizeof(Object*)));
    *t_currentThread = thread;
}

} // namespace

void SynchronizationLockException::ctor()
{
    _message = String::FromUTF8("Object synchronization method was called from an unsynchronized block of code.");
}
void ThreadStateException::ctor()
{
    _message = String::FromUTF8("Thread was in an invalid state for the operation being executed.");
}

// ============================================================================================
// [SECTION] Monitor
// ============================================================================================

void Monitor::Enter(Ref<Object> obj)
{
    scriptrt::MonitorEnter(Checked(obj));
}

void Monitor::Enter(Ref<Object> obj, bool& lockTaken)
{
    if (lockTaken)
        scriptrt::RaiseArgument("Argument must be initialized to false", "lockTaken");
    scriptrt::MonitorEnter(Checked(obj));
    lockTaken = true;
}

bool Monitor::TryEnter(Ref<Object> obj)
{
    return scriptrt::MonitorTryEnter(Checked(obj), 0);
}

bool Monitor::TryEnter(Ref<Object> obj, int32_t millisecondsTimeout)
{
    if (millisecondsTimeout < -1)
        scriptrt::RaiseArgumentOutOfRange("millisecondsTimeout");
    return scriptrt::MonitorTryEnter(Checked(obj), millisecondsTimeout);
}

void Monitor::Exit(Ref<Object> obj)
{
    Object* o = Checked(obj);
    if (!scriptrt::MonitorIsEntered(o))
        RaiseUnowned();
    scriptrt::MonitorExit(o);
}

bool Monitor::IsEntered(Ref<Object> obj)
{
    return scriptrt::MonitorIsEntered(Checked(obj));
}

bool Monitor::Wait(Ref<Object> obj)
{
    return Wait(obj, -1);
}

bool Monitor::Wait(Ref<Object> obj, int32_t millisecondsTimeout)
{
    Object* o = Checked(obj);
    if (millisecondsTimeout < -1)
        scriptrt::RaiseArgumentOutOfRange("millisecondsTimeout");
    if (!scriptrt::MonitorIsEntered(o))
        RaiseUnowned();
    return scriptrt::MonitorWait(o, millisecondsTimeout);
}

void Monitor::Pulse(Ref<Object> obj)
{
    Object* o = Checked(obj);
    if (!scriptrt::MonitorIsEntered(o))
        RaiseUnowned();
    scriptrt::MonitorPulse(o);
}

void Monitor::PulseAll(Ref<Object> obj)
{
    Object* o = Checked(obj);
    if (!scriptrt::MonitorIsEntered(o))
        RaiseUnowned();
    scriptrt::MonitorPulseAll(o);
}

// ============================================================================================
// [SECTION] Interlocked
// ============================================================================================

int32_t Interlocked::CompareExchange(int32_t& location, int32_t value, int32_t comparand)
{
    return CompareExchangeValue(location, value, comparand);
}
int64_t Interlocked::CompareExchange(int64_t& location, int64_t value, int64_t comparand)
{
    return CompareExchangeValue(location, value, comparand);
}
float Interlocked::CompareExchange(float& location, float value, float comparand)
{
    return CompareExchangeBits<float, uint32_t>(location, value, comparand);
}
double Interlocked::CompareExchange(double& location, double value, double comparand)
{
    return CompareExchangeBits<double, uint64_t>(location, value, comparand);
}
Ref<Object> Interlocked::CompareExchange(Ref<Object>& location, Ref<Object> value, Ref<Object> comparand)
{
    return CompareExchange<Object>(location, value, comparand);
}
int32_t Interlocked::Exchange(int32_t& location, int32_t value)
{
    return std::atomic_ref<int32_t>(location).exchange(value);
}
int64_t Interlocked::Exchange(int64_t& location, int64_t value)
{
    return std::atomic_ref<int64_t>(location).exchange(value);
}
float Interlocked::Exchange(float& location, float value)
{
    return std::atomic_ref<float>(location).exchange(value);
}
double Interlocked::Exchange(double& location, double value)
{
    return std::atomic_ref<double>(location).exchange(value);
}
Ref<Object> Interlocked::Exchange(Ref<Object>& location, Ref<Object> value)
{
    std::atomic_ref<Object*> slot(*reinterpret_cast<Object**>(&location));
    return Ref<Object>(slot.exchange(value.object()));
}
int32_t Interlocked::Increment(int32_t& location)
{
    return Add(location, 1);
}
int64_t Interlocked::Increment(int64_t& location)
{
    return Add(location, int64_t(1));
}
int32_t Interlocked::Decrement(int32_t& location)
{
    return Add(location, -1);
}
int64_t Interlocked::Decrement(int64_t& location)
{
    return Add(location, int64_t(-1));
}
int32_t Interlocked::Add(int32_t& location, int32_t value)
{
    // Wraps around, as the class library's does.
    return int32_t(uint32_t(std::atomic_ref<int32_t>(location).fetch_add(value)) + uint32_t(value));
}
int64_t Interlocked::Add(int64_t& location, int64_t value)
{
    return int64_t(uint64_t(std::atomic_ref<int64_t>(location).fetch_add(value)) + uint64_t(value));
}
int64_t Interlocked::Read(int64_t& location)
{
    return std::atomic_ref<int64_t>(location).load();
}

// ============================================================================================
// [SECTION] Thread
// ============================================================================================

namespace System::Threading
{

struct ThreadAccess
{
    static void* Run(void* context)
    {
        auto** root = static_cast<Object**>(context);
        scriptrt::ThreadAttachment attach;
        Ref<Thread> self(static_cast<Thread*>(*root));
        SetCurrent(self.get());
        try
        {
            self->start->Invoke();
        }
        catch (...)
        {
            System::Exception* e = scriptrt::CurrentExceptionObject();
            if (!scriptrt::RaiseUnhandledException(e, false))
                scriptrt::Log(scriptrt::LogLevel::Error, "Unhandled exception in a script thread: %s",
                              e ? e->ToString()->ToUTF8().c_str() : "(unknown)");
        }
        {
            scriptrt::Lock lock(self.get());
            self->state = 2;
            scriptrt::MonitorPulseAll(self.get());
        }
        SetCurrent(nullptr);
        *root = nullptr;
        scriptrt::FreeUncollectable(root);
        return nullptr;
    }
};

void Thread::ctor(Ref<ThreadStart> s)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("start");
    start = s;
    managedThreadId = g_nextThreadId.fetch_add(1);
}

void Thread::Start()
{
    {
        scriptrt::Lock lock(this);
        if (state != 0 || !start)
            scriptrt::Throw(ThreadStateException::New(String::FromUTF8("Thread has already been started.")));
        state = 1;
    }
    auto** root = static_cast<Object**>(scriptrt::AllocUncollectable(sizeof(Object*)));
    *root = this;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    const int error = pthread_create(&handle, &attr, &ThreadAccess::Run, root);
    pthread_attr_destroy(&attr);
    if (error != 0)
    {
        *root = nullptr;
        scriptrt::FreeUncollectable(root);
        scriptrt::Lock lock(this);
        state = 0;
        scriptrt::RaiseOutOfMemory();
    }
}

void Thread::Join()
{
    Join(-1);
}

bool Thread::Join(int32_t millisecondsTimeout)
{
    if (millisecondsTimeout < -1)
        scriptrt::RaiseArgumentOutOfRange("millisecondsTimeout");
    scriptrt::Lock lock(this);
    if (state == 0)
        scriptrt::Throw(ThreadStateException::New(String::FromUTF8("Thread has not been started.")));
    const int64_t deadline = System::Diagnostics::Stopwatch::GetTimestamp() + int64_t(millisecondsTimeout) * 1000000;
    while (state != 2)
    {
        int32_t wait = -1;
        if (millisecondsTimeout >= 0)
        {
            const int64_t left = deadline - System::Diagnostics::Stopwatch::GetTimestamp();
            if (left <= 0)
                return false;
            wait = int32_t((left + 999999) / 1000000);
        }
        scriptrt::MonitorWait(this, wait);
    }
    return true;
}

bool Thread::Join(TimeSpan timeout)
{
    const double ms = timeout.get_TotalMilliseconds();
    if (ms < -1 || ms > INT32_MAX)
        scriptrt::RaiseArgumentOutOfRange("timeout");
    return Join(int32_t(ms));
}

void Thread::Sleep(int32_t millisecondsTimeout)
{
    if (millisecondsTimeout < -1)
        scriptrt::RaiseArgumentOutOfRange("millisecondsTimeout", "Number must be either non-negative and less than or "
                                                                 "equal to Int32.MaxValue or -1.");
    if (millisecondsTimeout == -1)
        for (;;)
            scriptrt::SleepFor(int64_t(3600) * 1000000);
    // Zero gives up the rest of the time slice; a zero-length nanosleep would instead wait out
    // the kernel's timer slack (about 50 us), which adds up in loops that yield often.
    if (millisecondsTimeout == 0)
    {
        sched_yield();
        return;
    }
    scriptrt::SleepFor(int64_t(millisecondsTimeout) * 1000);
}

void Thread::Sleep(TimeSpan timeout)
{
    const double ms = timeout.get_TotalMilliseconds();
    if (ms < -1 || ms > INT32_MAX)
        scriptrt::RaiseArgumentOutOfRange("timeout");
    Sleep(int32_t(ms));
}

bool Thread::Yield()
{
    return sched_yield() == 0;
}

Ref<Thread> Thread::get_CurrentThread()
{
    if (t_currentThread && *t_currentThread)
        return Ref<Thread>(static_cast<Thread*>(*t_currentThread));
    // A thread the runtime did not start (the main thread, an attached native thread).
    Ref<Thread> t = scriptrt::New<Thread>();
    t->managedThreadId = g_nextThreadId.fetch_add(1);
    t->state = 1;
    SetCurrent(t.get());
    return t;
}

void Thread::set_Name(Ref<String> v)
{
    scriptrt::Lock lock(this);
    if (name)
        scriptrt::RaiseInvalidOperation("This property has already been set and cannot be modified.");
    name = v;
}

} // namespace System::Threading
