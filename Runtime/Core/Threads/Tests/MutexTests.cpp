#include "Runtime/Core/Threads/Mutex.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Mutex, TheOwnerMayNestAndOthersWaitUntilTheLastUnlock)
{
    Mutex mutex;
    mutex.Lock();
    ASSERT_TRUE(mutex.TryLock()) << "recursive: the owner takes it again";
    {
        MutexLockGuard guard(mutex);
        bool taken = true;
        std::thread([&] { taken = mutex.TryLock(); }).join();
        EXPECT_FALSE(taken) << "held three deep";
    }
    mutex.Unlock();
    bool taken = true;
    std::thread([&] { taken = mutex.TryLock(); }).join();
    EXPECT_FALSE(taken) << "still held once";

    mutex.Unlock();
    std::thread([&] {
        taken = mutex.TryLock();
        if (taken)
            mutex.Unlock();
    }).join();
    EXPECT_TRUE(taken);
}

TEST(Mutex, GuardsACounterAcrossThreads)
{
    Mutex mutex;
    long counter = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::thread threads[kThreads];
    for (std::thread& t : threads)
        t = std::thread([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                MutexLockGuard guard(mutex);
                ++counter;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, long(kThreads) * kRounds);
}
