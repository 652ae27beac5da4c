#pragma once
// Semaphore: a counting semaphore that starts at 0. Signal adds one; WaitForSignal blocks
// (without time-out) until a count is available and takes it.
//
//     Semaphore ready;
//     // producer:               // consumer:
//     Publish(item);             ready.WaitForSignal();
//     ready.Signal();            Consume();
//
// Waits resume after signal interruptions (the garbage collector stops threads with
// signals), so only a Signal ends one.

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Signal();
    // Adds count at once (count <= 0 does nothing).
    void Signal(int count);
    void WaitForSignal();
    // Takes a count when one is available without blocking; true when it did.
    [[nodiscard]] bool TryWaitForSignal();
    // Drops the semaphore and starts a new one at 0: pending signals are lost. Nobody may
    // be waiting on it.
    void Reset();

private:
    sem_t m_Semaphore;
};
