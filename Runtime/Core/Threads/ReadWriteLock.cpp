#include "Runtime/Core/Threads/ReadWriteLock.h"

namespace
{
constexpr int kCounterBits = 21;
constexpr int64_t kCounterMask = (int64_t(1) << kCounterBits) - 1;
constexpr int kActiveShift = 0;
constexpr int kWaitingShift = kCounterBits;
constexpr int kWriterShift = 2 * kCounterBits;
constexpr int64_t kOneActive = int64_t(1) << kActiveShift;
constexpr int64_t kOneWaiting = int64_t(1) << kWaitingShift;
constexpr int64_t kOneWriter = int64_t(1) << kWriterShift;

int64_t Active(int64_t state)
{
    return (state >> kActiveShift) & kCounterMask;
}
int64_t Waiting(int64_t state)
{
    return (state >> kWaitingShift) & kCounterMask;
}
int64_t Writers(int64_t state)
{
    return (state >> kWriterShift) & kCounterMask;
}

int64_t Load(const int64_t* state)
{
    return __atomic_load_n(state, __ATOMIC_SEQ_CST);
}

// On failure `expected` receives the current state.
bool CompareExchange(int64_t* state, int64_t& expected, int64_t desired)
{
    return __atomic_compare_exchange_n(state, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}
}

void ReadWriteLock::ReadLock()
{
    int64_t oldState = Load(&m_State);
    int64_t newState;
    do
    {
        newState = oldState + (Writers(oldState) == 0 ? kOneActive : kOneWaiting);
    } while (!CompareExchange(&m_State, oldState, newState));

    // The writer that lets us in counts us as active before it signals.
    if (Writers(newState) > 0)
        m_ReadersSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    int64_t oldState = Load(&m_State);
    while (!CompareExchange(&m_State, oldState, oldState - kOneActive))
        ;
    if (Active(oldState) == 1 && Writers(oldState) > 0)
        m_WritersSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    int64_t oldState = Load(&m_State);
    while (!CompareExchange(&m_State, oldState, oldState + kOneWriter))
        ;
    if (Active(oldState) > 0 || Writers(oldState) > 0)
        m_WritersSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    int64_t oldState = Load(&m_State);
    int64_t newState;
    do
    {
        newState = oldState - kOneWriter;
        const int64_t waiting = Waiting(oldState);
        if (waiting > 0)
        {
            // Hand the lock to every queued reader at once.
            newState &= ~((kCounterMask << kWaitingShift) | (kCounterMask << kActiveShift));
            newState |= waiting << kActiveShift;
        }
    } while (!CompareExchange(&m_State, oldState, newState));

    const int64_t readers = Active(newState);
    if (readers > 0)
        m_ReadersSemaphore.Signal(static_cast<int>(readers));
    else if (Writers(oldState) >= 2)
        m_WritersSemaphore.Signal();
}

uint32_t ReadWriteLock::GetActiveReaderCount() const
{
    return static_cast<uint32_t>(Active(Load(&m_State)));
}

uint32_t ReadWriteLock::GetWaitingReaderCount() const
{
    return static_cast<uint32_t>(Waiting(Load(&m_State)));
}

uint32_t ReadWriteLock::GetWriterCount() const
{
    return static_cast<uint32_t>(Writers(Load(&m_State)));
}
