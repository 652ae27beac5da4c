#include "Runtime/Shaders/ReadWriteSpinLock.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace
{
TEST(ReadWriteSpinLock, ReadersCountThemselvesInAndAWriterHoldsTheWordAlone)
{
    ReadWriteSpinLock lock;
    lock.AcquireRead();
    lock.AcquireRead();
    EXPECT_EQ(lock.GetWord(), 2u);
    lock.ReleaseRead();
    lock.ReleaseRead();
    EXPECT_EQ(lock.GetWord(), 0u);

    lock.AcquireWrite();
    EXPECT_EQ(lock.GetWord(), ReadWriteSpinLock::kWriter);
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        ReadWriteSpinLock::ReadGuard read(lock);
        readerIn = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(readerIn.load()); // waits while the writer holds the word
    lock.ReleaseWrite();
    reader.join();
    EXPECT_TRUE(readerIn.load());
    EXPECT_EQ(lock.GetWord(), 0u);
}

TEST(ReadWriteSpinLock, WritersExcludeEachOther)
{
    ReadWriteSpinLock lock;
    int counter = 0;
    std::thread threads[4];
    for (std::thread& thread : threads)
        thread = std::thread([&] {
            for (int i = 0; i < 20000; ++i)
            {
                ReadWriteSpinLock::WriteGuard write(lock);
                ++counter;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}
} // namespace
