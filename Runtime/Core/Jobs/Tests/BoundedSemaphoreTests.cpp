#include "Runtime/Core/Jobs/BoundedSemaphore.h"

#include "Runtime/Core/Threads/Tests/SpinUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(BoundedSemaphore, PermitsNeverExceedTheMaximum)
{
    struct Case
    {
        int32_t signal;
        int32_t expected;
    };
    const Case cases[] = {{1, 1}, {1, 2}, {5, 3}, {1, 3}};
    BoundedSemaphore semaphore(3);
    for (const Case& c : cases)
    {
        semaphore.Signal(c.signal);
        EXPECT_EQ(semaphore.GetCount(), c.expected) << "after Signal(" << c.signal << ")";
    }
    for (int i = 3; i > 0; --i)
    {
        semaphore.Wait(); // a permit is there: returns at once
        EXPECT_EQ(semaphore.GetCount(), i - 1);
    }
}

TEST(BoundedSemaphore, WithoutRoomSignalsAreDropped)
{
    BoundedSemaphore none(0);
    none.Signal(4);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(BoundedSemaphore, ASignalReleasesNoMoreBlockedWaitersThanItGivesPermits)
{
    BoundedSemaphore semaphore(3);
    std::atomic<int> released{0};
    std::thread a([&] {
        semaphore.Wait();
        ++released;
    });
    std::thread b([&] {
        semaphore.Wait();
        ++released;
    });
    ASSERT_TRUE(SpinUntil([&] { return semaphore.GetCount() == -2; }));

    // One permit for two blocked waiters: one of them goes, the other stays blocked, and no
    // permit is left over for a later Wait.
    semaphore.Signal(1);
    ASSERT_TRUE(SpinUntil([&] { return released.load() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(released.load(), 1);
    EXPECT_EQ(semaphore.GetCount(), -1);

    semaphore.Signal(1);
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(BoundedSemaphore, PermitsGoToBlockedWaitersFirst)
{
    BoundedSemaphore semaphore(8);
    std::atomic<int> released{0};
    std::thread a([&] {
        semaphore.Wait();
        ++released;
    });
    std::thread b([&] {
        semaphore.Wait();
        ++released;
    });
    ASSERT_TRUE(SpinUntil([&] { return semaphore.GetCount() == -2; }));

    semaphore.Signal(3); // -2 + 3 = 1: both waiters and one permit
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_EQ(semaphore.GetCount(), 1);
}
