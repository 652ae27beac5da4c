#include "Kits/SystemShell/Foundation/OperationQueue.h"

#include "Kits/SystemShell/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>

using plat::Operation;
using plat::OperationQueue;

TEST(OperationQueue, NeverRunsMoreThanTheMaximumAtOnce)
{
    OperationQueue queue("com.quellin.tests.limit", 3);
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::atomic<int> done{0};
    for (int i = 0; i < 50; ++i)
    {
        queue.addOperationWithBlock([&] {
            const int now = ++running;
            int seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now))
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --running;
            ++done;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(done.load(), 50);
    EXPECT_LE(peak.load(), 3);
    EXPECT_GE(peak.load(), 2) << "the queue should use its room";
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueue, CancelledPendingOperationsNeverRun)
{
    OperationQueue queue("com.quellin.tests.cancel", 1);
    std::atomic<bool> release{false};
    std::atomic<bool> firstStarted{false};
    std::atomic<int> ran{0};
    std::atomic<int> completions{0};
    auto first = queue.addOperationWithBlock([&] {
        firstStarted = true;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ran;
    });
    std::vector<std::shared_ptr<Operation>> pending;
    for (int i = 0; i < 10; ++i)
    {
        auto operation = std::make_shared<Operation>([&] { ++ran; });
        operation->setCompletionBlock([&] { ++completions; });
        pending.push_back(operation);
        queue.addOperation(operation);
    }
    while (!firstStarted.load())
        std::this_thread::yield();
    pending[3]->cancel();              // one on its own
    queue.cancelAllOperations();       // and the rest
    EXPECT_TRUE(first->isCancelled()); // running: only the flag
    release = true;
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(completions.load(), 10);
    for (const auto& operation : pending)
        EXPECT_TRUE(operation->isFinished() && operation->isCancelled());
}

TEST(OperationQueue, WaitReturnsOnlyWhenAllFinished)
{
    OperationQueue queue("com.quellin.tests.wait", 4);
    std::atomic<int> finished{0};
    for (int i = 0; i < 20; ++i)
    {
        queue.addOperationWithBlock([&, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 5));
            ++finished;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(finished.load(), 20);

    // A suspended queue starts nothing until resumed.
    queue.setSuspended(true);
    auto held = queue.addOperationWithBlock([&] { ++finished; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(held->isFinished());
    queue.setSuspended(false);
    held->waitUntilFinished();
    EXPECT_EQ(finished.load(), 21);
}

TEST(OperationQueue, WorkersAreNamedAfterTheQueue)
{
    OperationQueue queue("com.quellin.WebRequestQueue", 2);
    std::string name;
    OperationQueue* current = nullptr;
    queue.addOperationWithBlock([&] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
        name = buffer;
        current = OperationQueue::currentQueue();
    });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(name, "com.quellin.Web");
    EXPECT_EQ(current, &queue);
    EXPECT_EQ(OperationQueue::currentQueue(), &OperationQueue::mainQueue());
}

TEST(OperationQueue, MainQueueRunsOnTheMainRunLoop)
{
    std::atomic<bool> onMain{false};
    std::thread other(
        [&] { OperationQueue::mainQueue().addOperationWithBlock([&] { onMain = plat::RunLoop::isMainThread(); }); });
    other.join();
    EXPECT_EQ(OperationQueue::mainQueue().operationCount(), 1u);
    plat::RunLoop::main().runMode(plat::RunLoop::kDefaultMode, 0.0);
    EXPECT_TRUE(onMain.load());
    EXPECT_EQ(OperationQueue::mainQueue().operationCount(), 0u);
}
