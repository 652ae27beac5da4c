#include "Runtime/Core/Memory/TLSAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"

#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <mutex>

__thread TLSAllocatorThreadSlot g_TLSAllocatorThreadSlots[8] __attribute__((tls_model("local-exec")));

namespace
{
constexpr int kSlots = TLSAllocator<StackAllocator>::kMaxInstances;
static_assert(kSlots == sizeof(g_TLSAllocatorThreadSlots) / sizeof(g_TLSAllocatorThreadSlots[0]),
              "one slot per instance");
static_assert(kSlots == kStackAllocatorThreadStates, "one stack state per slot");
std::atomic<unsigned> s_SlotsInUse{0};
std::atomic<unsigned> s_Generation{0};

// The live instances by slot, for threads that end without ThreadCleanup (constant-initialised:
// usable from the first allocation on).
std::mutex s_InstancesMutex;
TLSAllocator<StackAllocator>* s_Instances[kSlots] = {};

// A thread's stacks keep their state in the thread's own storage, which goes away with the
// thread. A thread that ends without ThreadCleanup hands each stack its state back, so that
// the figures stay readable from the other threads (the stack itself stays, as before).
// Setting `armed` is the first use of the thread's guard, which registers its destructor.
struct ThreadExitGuard
{
    bool armed = false;
    ~ThreadExitGuard()
    {
        if (!armed)
            return;
        std::lock_guard<std::mutex> lock(s_InstancesMutex);
        for (int slot = 0; slot < kSlots; ++slot)
            if (s_Instances[slot])
                s_Instances[slot]->ThreadExiting();
    }
};
thread_local ThreadExitGuard t_ExitGuard;
}

template<class T>
TLSAllocator<T>::TLSAllocator(const char* name, MemoryManager& manager, bool firstSlot)
    : BaseAllocator(name), m_Manager(manager)
{
    const unsigned allowed = firstSlot ? 1u : (1u << kSlots) - 2;
    unsigned used = s_SlotsInUse.load();
    for (;;)
    {
        const unsigned freeSlots = ~used & allowed;
        if (!freeSlots)
        {
            LogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "",
                       __LINE__, kLogModeErrorPlain, 0);
            return;
        }
        const int slot = __builtin_ctz(freeSlots);
        if (s_SlotsInUse.compare_exchange_weak(used, used | (1u << slot)))
        {
            m_Slot = slot;
            m_Generation = s_Generation.fetch_add(1) + 1;
            m_HasSlot = true;
            std::lock_guard<std::mutex> lock(s_InstancesMutex);
            s_Instances[slot] = this;
            return;
        }
    }
}

template<class T>
TLSAllocator<T>::~TLSAllocator()
{
    if (m_HasSlot)
    {
        {
            // Every stack still serving a thread leaves that thread's entry, so a later
            // instance on this slot finds the entries empty. Under the instances lock, which
            // a thread that ends takes too: its storage is still there while this runs.
            std::lock_guard<std::mutex> lock(s_InstancesMutex);
            s_Instances[m_Slot] = nullptr;
            MutexLockGuard guard(m_TableMutex);
            for (T* stack : m_Stacks)
                if (stack)
                    stack->LeaveThreadState();
        }
        g_TLSAllocatorThreadSlots[m_Slot] = {nullptr, 0};
        s_SlotsInUse.fetch_and(~(1u << m_Slot));
    }
}

template<class T>
void* TLSAllocator<T>::Allocate(size_t size, size_t alignment)
{
    T* stack = GetCurrentAllocator();
    return stack ? stack->Allocate(size, alignment) : nullptr;
}

template<class T>
void* TLSAllocator<T>::Reallocate(void* p, size_t size, size_t alignment)
{
    T* stack = GetCurrentAllocator();
    return stack ? stack->Reallocate(p, size, alignment) : nullptr;
}

template<class T>
void TLSAllocator<T>::Deallocate(void* p)
{
    if (T* stack = GetCurrentAllocator())
        stack->TryDeallocate(p);
}

template<class T>
bool TLSAllocator<T>::TryDeallocate(void* p)
{
    T* stack = GetCurrentAllocator();
    return stack && stack->TryDeallocate(p);
}

template<class T>
bool TLSAllocator<T>::Contains(const void* p) const
{
    T* stack = GetCurrentAllocator();
    return stack && stack->Contains(p);
}

template<class T>
size_t TLSAllocator<T>::GetPtrSize(const void* p) const
{
    return T::BlockSize(p);
}

template<class T>
bool TLSAllocator<T>::IsAssigned() const
{
    return GetCurrentAllocator() != nullptr;
}

template<class T>
size_t TLSAllocator<T>::SumOverStacks(size_t (T::*query)() const) const
{
    MutexLockGuard guard(m_TableMutex);
    size_t total = 0;
    for (T* stack : m_Stacks)
        total += stack ? (stack->*query)() : 0;
    return total;
}

template<class T>
size_t TLSAllocator<T>::GetAllocatedMemorySize() const
{
    return SumOverStacks(&T::GetAllocatedMemorySize);
}

template<class T>
size_t TLSAllocator<T>::GetReservedMemorySize() const
{
    return SumOverStacks(&T::GetReservedMemorySize);
}

template<class T>
size_t TLSAllocator<T>::GetAllocatorOverhead() const
{
    return SumOverStacks(&T::GetAllocatorOverhead);
}

template<class T>
void TLSAllocator<T>::ThreadInitialize(BaseAllocator* allocator)
{
    T* stack = static_cast<T*>(allocator);
    if (!m_HasSlot)
    {
        stack->~T();
        m_Manager.Deallocate(stack, kMemManager);
        return;
    }
    // The main thread's storage lasts as long as the process; other threads hand their state
    // back as they end.
    if (!Thread::CurrentThreadIsMainThread())
        t_ExitGuard.armed = true;
    MutexLockGuard guard(m_TableMutex);
    if (T* previous = GetCurrentAllocator())
        previous->LeaveThreadState();
    for (T*& entry : m_Stacks)
        if (!entry)
        {
            entry = stack;
            // Only a registered stack moves into the thread's entry: it is the table that
            // lets this allocator empty the entry again when it goes.
            stack->MoveStateTo(g_StackAllocatorThreadStates[m_Slot]);
            break;
        }
    g_TLSAllocatorThreadSlots[m_Slot] = {stack, m_Generation};
}

template<class T>
void TLSAllocator<T>::ThreadCleanup()
{
    T* stack = GetCurrentAllocator();
    if (!stack)
        return;
    g_TLSAllocatorThreadSlots[m_Slot] = {nullptr, 0};
    {
        MutexLockGuard guard(m_TableMutex);
        for (T*& entry : m_Stacks)
            if (entry == stack)
            {
                entry = nullptr;
                break;
            }
        stack->LeaveThreadState();
    }
    stack->~T();
    m_Manager.Deallocate(stack, kMemManager);
}

template<class T>
void TLSAllocator<T>::ThreadExiting()
{
    T* stack = GetCurrentAllocator();
    if (!stack)
        return;
    g_TLSAllocatorThreadSlots[m_Slot] = {nullptr, 0};
    MutexLockGuard guard(m_TableMutex);
    stack->LeaveThreadState();
}

template<class T>
void TLSAllocator<T>::FrameMaintenance(bool cleanup)
{
    if (T* stack = GetCurrentAllocator())
        stack->FrameMaintenance(cleanup);
}

template class TLSAllocator<StackAllocator>;
