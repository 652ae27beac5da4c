#pragma once
// System.Threading: Monitor, Interlocked and Thread for script-side code.
//
//   Monitor::Enter(gate); ... Monitor::Exit(gate);          // re-entrant; Exit unowned: SynchronizationLockException
//   Interlocked::CompareExchange(handlerField, next, seen);  // events added from many threads lose none
//   Ref<Thread> t = Thread::New(Ref<ThreadStart>(Lambda([] { ... })));
//   t->Start(); t->Join();                                   // the body runs attached to the collector
//   Thread::Sleep(15);                                       // retries when a collection interrupts it
//
// An exception escaping a thread body goes to the unhandled-exception event (logged when nobody
// listens) and ends that thread only. Abort, Suspend and Resume do not exist.
#include <atomic>
#include <cstdint>

#include "scriptrt/DateTime.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Object.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System::Threading
{

SCRIPTRT_SYSTEM_EXCEPTION(SynchronizationLockException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(ThreadStateException, SystemException);

SCRIPT_DELEGATE(ThreadStart, "System.Threading", void());

class Monitor : public Object
{ // "System.Threading.Monitor" (static)
    SCRIPT_CLASS(Monitor, Object);

public:
    static void Enter(scriptrt::Ref<Object> obj);
    static void Enter(scriptrt::Ref<Object> obj, bool& lockTaken);
    static bool TryEnter(scriptrt::Ref<Object> obj);
    static bool TryEnter(scriptrt::Ref<Object> obj, int32_t millisecondsTimeout);
    static void Exit(scriptrt::Ref<Object> obj);
    static bool IsEntered(scriptrt::Ref<Object> obj);
    static bool Wait(scriptrt::Ref<Object> obj);
    static bool Wait(scriptrt::Ref<Object> obj, int32_t millisecondsTimeout);
    static void Pulse(scriptrt::Ref<Object> obj);
    static void PulseAll(scriptrt::Ref<Object> obj);
};

class Interlocked : public Object
{ // "System.Threading.Interlocked" (static); sequentially consistent
    SCRIPT_CLASS(Interlocked, Object);

public:
    static int32_t CompareExchange(int32_t& location, int32_t value, int32_t comparand);
    static int64_t CompareExchange(int64_t& location, int64_t value, int64_t comparand);
    static float CompareExchange(float& location, float value, float comparand);
    static double CompareExchange(double& location, double value, double comparand);
    static scriptrt::Ref<Object> CompareExchange(scriptrt::Ref<Object>& location, scriptrt::Ref<Object> value,
                                                 scriptrt::Ref<Object> comparand);
    // CompareExchange<T> for a reference field of any class (the form events compile to).
    template<class T>
    static scriptrt::Ref<T> CompareExchange(scriptrt::Ref<T>& location, scriptrt::Ref<T> value,
                                            scriptrt::Ref<T> comparand)
    {
        std::atomic_ref<Object*> slot(*reinterpret_cast<Object**>(&location));
        Object* expected = comparand.object();
        slot.compare_exchange_strong(expected, value.object());
        return scriptrt::FromObject<T>(expected);
    }
    static int32_t Exchange(int32_t& location, int32_t value);
    static int64_t Exchange(int64_t& location, int64_t value);
    static float Exchange(float& location, float value);
    static double Exchange(double& location, double value);
    static scriptrt::Ref<Object> Exchange(scriptrt::Ref<Object>& location, scriptrt::Ref<Object> value);
    static int32_t Increment(int32_t& location);
    static int64_t Increment(int64_t& location);
    static int32_t Decrement(int32_t& location);
    static int64_t Decrement(int64_t& location);
    static int32_t Add(int32_t& location, int32_t value);
    static int64_t Add(int64_t& location, int64_t value);
    static int64_t Read(int64_t& location);
};

class Thread : public Object
{ // "System.Threading.Thread"
    SCRIPT_CLASS(Thread, Object);

public:
    void ctor(scriptrt::Ref<ThreadStart> start);
    // ThreadStateException when started twice.
    void Start();
    void Join();
    bool Join(int32_t millisecondsTimeout);
    bool Join(TimeSpan timeout);
    static void Sleep(int32_t millisecondsTimeout); // -1 forever; other negatives ArgumentOutOfRangeException
    static void Sleep(TimeSpan timeout);
    static bool Yield();
    static void MemoryBarrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }
    static int32_t VolatileRead(int32_t& address) { return std::atomic_ref<int32_t>(address).load(); }
    static void VolatileWrite(int32_t& address, int32_t value) { std::atomic_ref<int32_t>(address).store(value); }
    // A reference field read and written atomically: an event's add reads its field this way before
    // its CompareExchange loop, so the first read does not race with another thread's exchange.
    template<class T>
    static scriptrt::Ref<T> VolatileRead(scriptrt::Ref<T>& address)
    {
        return scriptrt::FromObject<T>(std::atomic_ref<Object*>(*reinterpret_cast<Object**>(&address)).load());
    }
    template<class T>
    static void VolatileWrite(scriptrt::Ref<T>& address, scriptrt::Ref<T> value)
    {
        std::atomic_ref<Object*>(*reinterpret_cast<Object**>(&address)).store(value.object());
    }
    static scriptrt::Ref<Thread> get_CurrentThread();
    bool get_IsAlive() { return state == 1; }
    bool get_IsBackground() { return isBackground; }
    void set_IsBackground(bool v) { isBackground = v; }
    scriptrt::Ref<String> get_Name() { return name; }
    void set_Name(scriptrt::Ref<String> v); // InvalidOperationException once set
    int32_t get_ManagedThreadId() { return managedThreadId; }

private:
    friend struct ThreadAccess;
    scriptrt::Ref<ThreadStart> start;
    scriptrt::Ref<String> name;
    int32_t managedThreadId;
    int32_t state; // 0 unstarted, 1 running, 2 stopped
    bool isBackground;
};

} // namespace System::Threading

#pragma pop_macro("SCRIPTRT_IMAGE")
