#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
struct CountedDeclaration : VertexDeclaration
{
    explicit CountedDeclaration(const VertexChannelsInfo& layout, std::atomic<int>& live) : key(layout), live(live)
    {
        ++live;
    }
    ~CountedDeclaration() override { --live; }
    VertexChannelsInfo key;
    std::atomic<int>& live;
};

// Counts creations; can hold a creation (and with it the cache's mutex) until released.
class CountingCache : public VertexDeclarationCache
{
public:
    ~CountingCache() override { ClearDeclarations(); }

    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> live{0};
    std::chrono::milliseconds createDelay{0};
    // When set, a creation signals `entered` and waits for `Release`.
    bool holdCreation = false;
    std::promise<void> entered;

    void Release()
    {
        std::lock_guard<std::mutex> lock(m_HoldMutex);
        m_Released = true;
        m_HoldChanged.notify_all();
    }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) override
    {
        ++created;
        if (holdCreation)
        {
            entered.set_value();
            std::unique_lock<std::mutex> lock(m_HoldMutex);
            m_HoldChanged.wait(lock, [this] { return m_Released; });
        }
        std::this_thread::sleep_for(createDelay);
        return new CountedDeclaration(key, live);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        if (declaration == nullptr)
            return;
        ++destroyed;
        delete declaration;
    }

private:
    std::mutex m_HoldMutex;
    std::condition_variable m_HoldChanged;
    bool m_Released = false;
};

VertexChannelsInfo Layout(uint8_t positionOffset, uint8_t uvOffset)
{
    VertexChannelsInfo layout = {};
    layout.channels[0] = {0, positionOffset, 0, 3};
    layout.channels[3] = {0, uvOffset, 0, 2};
    return layout;
}

TEST(VertexDeclarationCache, ThreadsAskingForOneNewLayoutTogetherShareOneDeclaration)
{
    CountingCache cache;
    cache.createDelay = std::chrono::milliseconds(20);
    const VertexChannelsInfo layout = Layout(0, 12);
    std::vector<std::future<VertexDeclaration*>> askers;
    for (int i = 0; i < 4; ++i)
        askers.push_back(std::async(std::launch::async, [&] { return cache.GetVertexDeclaration(layout); }));
    VertexDeclaration* first = askers[0].get();
    for (size_t i = 1; i < askers.size(); ++i)
        EXPECT_EQ(askers[i].get(), first);
    EXPECT_EQ(cache.created.load(), 1);
    EXPECT_EQ(static_cast<CountedDeclaration*>(first)->key.channels[3].offset, 12);
}

TEST(VertexDeclarationCache, LayoutsDifferingInOneOffsetByteAreSeparateEntries)
{
    CountingCache cache;
    VertexDeclaration* a = cache.GetVertexDeclaration(Layout(0, 12));
    VertexDeclaration* b = cache.GetVertexDeclaration(Layout(0, 16));
    EXPECT_NE(a, b);
    EXPECT_EQ(cache.GetVertexDeclaration(Layout(0, 12)), a);
    EXPECT_EQ(cache.GetVertexDeclaration(Layout(0, 16)), b);
    EXPECT_EQ(cache.created.load(), 2);
    // The device caches never merge: both stay pending and are found under the mutex.
    EXPECT_EQ(cache.GetPendingCount(), 2u);
    EXPECT_EQ(cache.GetCommittedCount(), 0u);
}

TEST(VertexDeclarationCache, AfterMergingALayoutIsFoundWhileAnotherThreadHoldsTheMutex)
{
    CountingCache cache;
    VertexDeclaration* merged = cache.GetVertexDeclaration(Layout(0, 12));
    cache.MergePendingDeclarations();
    EXPECT_EQ(cache.GetPendingCount(), 0u);
    EXPECT_EQ(cache.GetCommittedCount(), 1u);

    // A second thread makes a new layout and stays inside the creation, holding the mutex.
    cache.holdCreation = true;
    std::future<void> entered = cache.entered.get_future();
    std::future<VertexDeclaration*> maker =
        std::async(std::launch::async, [&] { return cache.GetVertexDeclaration(Layout(4, 12)); });
    entered.wait();
    std::future<VertexDeclaration*> reader =
        std::async(std::launch::async, [&] { return cache.GetVertexDeclaration(Layout(0, 12)); });
    const bool readWithoutLock = reader.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    cache.Release();
    EXPECT_TRUE(readWithoutLock);
    EXPECT_EQ(reader.get(), merged);
    EXPECT_NE(maker.get(), merged);
    EXPECT_EQ(cache.created.load(), 2);
}

TEST(VertexDeclarationCache, ClearingDestroysEveryDeclarationAndTheNextLookupMakesANewOne)
{
    CountingCache cache;
    cache.ClearDeclarations();
    EXPECT_EQ(cache.destroyed.load(), 0);

    cache.GetVertexDeclaration(Layout(0, 12));
    cache.MergePendingDeclarations();
    cache.GetVertexDeclaration(Layout(0, 16));
    cache.ClearDeclarations();
    EXPECT_EQ(cache.destroyed.load(), 2);
    EXPECT_EQ(cache.live.load(), 0);
    EXPECT_EQ(cache.GetCount(), 0u);

    cache.GetVertexDeclaration(Layout(0, 12));
    EXPECT_EQ(cache.created.load(), 3);
    EXPECT_EQ(cache.live.load(), 1);
}
} // namespace
