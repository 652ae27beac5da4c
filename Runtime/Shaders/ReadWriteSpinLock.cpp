#include "Runtime/Shaders/ReadWriteSpinLock.h"

void ReadWriteSpinLock::AcquireRead()
{
    uint64_t expected = 0;
    while (!m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire, std::memory_order_relaxed))
    {
        // A writer holds the word: wait for it to be free, then count in from 0.
        if (expected == kWriter)
            expected = 0;
    }
}

void ReadWriteSpinLock::AcquireWrite()
{
    uint64_t expected = 0;
    while (!m_Word.compare_exchange_weak(expected, kWriter, std::memory_order_acquire, std::memory_order_relaxed))
        expected = 0;
}
