#include "Runtime/Core/Threads/Semaphore.h"

#include "Runtime/Core/Threads/Tests/SpinUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <thread>

TEST(Semaphore, CountsSignalsAndResetDropsThem)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.TryWaitForSignal()) << "starts at 0";
    semaphore.Signal();
    semaphore.Signal(2);
    semaphore.Signal(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(semaphore.TryWaitForSignal()) << i;
    EXPECT_FALSE(semaphore.TryWaitForSignal());

    semaphore.Signal(2);
    semaphore.Reset();
    EXPECT_FALSE(semaphore.TryWaitForSignal()) << "pending signals are lost";
    semaphore.Signal();
    semaphore.WaitForSignal();
}

TEST(Semaphore, PingPongWakesEachWaiterExactlyOnce)
{
    Semaphore ping, pong;
    constexpr int kRounds = 2000;
    int volley = 0; // written by one side at a time, handed over by the semaphores
    std::thread partner([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            ping.WaitForSignal();
            ++volley;
            pong.Signal();
        }
    });
    for (int i = 0; i < kRounds; ++i)
    {
        ping.Signal();
        pong.WaitForSignal();
        ASSERT_EQ(volley, i + 1);
    }
    partner.join();
    EXPECT_FALSE(ping.TryWaitForSignal());
    EXPECT_FALSE(pong.TryWaitForSignal());
}

namespace
{
void IgnoreSignal(int)
{
}
}

TEST(Semaphore, AWaitInterruptedBySignalsKeepsWaiting)
{
    struct sigaction action = {};
    action.sa_handler = IgnoreSignal; // no SA_RESTART: sem_wait returns EINTR
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);

    Semaphore semaphore;
    std::atomic<pthread_t> waiter{};
    std::atomic<bool> returned{false};
    std::thread thread([&] {
        waiter = pthread_self();
        semaphore.WaitForSignal();
        returned = true;
    });
    ASSERT_TRUE(SpinUntil([&] { return waiter.load() != pthread_t(); }));
    const timespec pace = {0, 1000 * 1000};
    for (int i = 0; i < 50; ++i)
    {
        pthread_kill(waiter.load(), SIGUSR2);
        nanosleep(&pace, nullptr); // paces the signals only
        if (returned.load())
        {
            ADD_FAILURE() << "the wait ended without a signal";
            break;
        }
    }
    semaphore.Signal();
    thread.join();
    EXPECT_TRUE(returned.load());
    sigaction(SIGUSR2, &previous, nullptr);
}
