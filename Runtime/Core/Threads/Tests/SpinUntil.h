#pragma once
// Test helper: waits for another thread's progress by polling, never by sleeping. The time
// limit only turns a hang into a failure; passing never depends on it.

#include <chrono>
#include <thread>

template<class Condition>
bool SpinUntil(Condition condition, double limitSeconds = 60.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}
