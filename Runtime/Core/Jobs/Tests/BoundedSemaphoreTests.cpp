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

// SignalOne adds a permit only while none is free: however often it is called before a Wait, one
// waiter goes. Cases: the count before, whether the call adds a permit, the count after.
TEST(BoundedSemaphore, SignalOneLeavesAtMostOnePermit)
{
    struct Case
    {
        int32_t permitsBefore;
        bool added;
        int32_t expected;
    };
    const Case cases[] = {{0, true, 1}, {1, false, 1}, {2, false, 2}};
    for (const Case& c : cases)
    {
        BoundedSemaphore semaphore(4);
        semaphore.Signal(c.permitsBefore);
        EXPECT_EQ(semaphore.SignalOne(), c.added) << c.permitsBefore << " permits before";
        EXPECT_EQ(semaphore.GetCount(), c.expected) << c.permitsBefore << " permits before";
    }
    BoundedSemaphore none(0);
    EXPECT_FALSE(none.SignalOne());
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(BoundedSemaphore, RepeatedSignalOneReleasesOneOfTwoBlockedWaiters)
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

    // The first call wakes a waiter; the woken one has taken its permit, so the count is -1 and
    // the second call wakes the other. A call while a permit is free does nothing.
    EXPECT_TRUE(semaphore.SignalOne());
    ASSERT_TRUE(SpinUntil([&] { return released.load() == 1; }));
    EXPECT_EQ(semaphore.GetCount(), -1);
    EXPECT_TRUE(semaphore.SignalOne());
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_EQ(semaphore.GetCount(), 0);
    EXPECT_TRUE(semaphore.SignalOne());
    EXPECT_FALSE(semaphore.SignalOne());
    EXPECT_EQ(semaphore.GetCount(), 1);
}
