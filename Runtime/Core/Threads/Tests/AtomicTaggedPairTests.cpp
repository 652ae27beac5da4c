#include "Runtime/Core/Threads/AtomicTaggedPair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
void* P(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

struct Snapshot
{
    void* pointer;
    uint64_t tag;
};

Snapshot Read(const AtomicTaggedPair& pair)
{
    Snapshot s;
    s.pointer = pair.Load(s.tag);
    return s;
}
}

TEST(AtomicTaggedPair, HalvesStayApartAtTheirExtremes)
{
    AtomicTaggedPair pair;
    EXPECT_EQ(pair.LoadPointer(), nullptr);
    EXPECT_EQ(pair.LoadTag(), 0u);

    pair.Store(P(0xFFFF'FFFF'FFFF'FFF0u), 0x8000'0000'0000'0001u);
    EXPECT_EQ(pair.LoadPointer(), P(0xFFFF'FFFF'FFFF'FFF0u));
    EXPECT_EQ(pair.LoadTag(), 0x8000'0000'0000'0001u);
    pair.Store(nullptr, ~uint64_t(0));
    EXPECT_EQ(pair.LoadPointer(), nullptr);
    EXPECT_EQ(pair.LoadTag(), ~uint64_t(0));
    pair.Clear();
    EXPECT_EQ(pair.LoadPointer(), nullptr);
    EXPECT_EQ(pair.LoadTag(), 0u);
}

TEST(AtomicTaggedPair, CompareExchangeNeedsBothHalvesToMatch)
{
    struct Case
    {
        const char* what;
        uintptr_t expectedPointer;
        uint64_t expectedTag;
        bool succeeds;
    };
    const Case cases[] = {
        {"both match", 0x1000, 7, true},
        {"same pointer, stale tag (ABA)", 0x1000, 6, false},
        {"same tag, other pointer", 0x2000, 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AtomicTaggedPair pair;
        pair.Store(P(0x1000), 7);
        void* pointer = P(c.expectedPointer);
        uint64_t tag = c.expectedTag;
        EXPECT_EQ(pair.CompareExchange(pointer, tag, P(0x3000), 8), c.succeeds);
        const Snapshot now = Read(pair);
        if (c.succeeds)
        {
            EXPECT_EQ(now.pointer, P(0x3000));
            EXPECT_EQ(now.tag, 8u);
        }
        else
        {
            EXPECT_EQ(now.pointer, P(0x1000));
            EXPECT_EQ(now.tag, 7u);
            EXPECT_EQ(pointer, P(0x1000)) << "a failure reports what it found";
            EXPECT_EQ(tag, 7u);
        }
    }
}

TEST(AtomicTaggedPair, TakeIfUnchangedEmptiesAndAdvancesTheTag)
{
    AtomicTaggedPair pair;
    pair.Store(P(0x1000), 10);
    EXPECT_EQ(pair.TakeIfUnchanged(P(0x1000), 9), nullptr);
    EXPECT_EQ(pair.TakeIfUnchanged(P(0x2000), 10), nullptr);
    EXPECT_EQ(pair.LoadPointer(), P(0x1000));
    EXPECT_EQ(pair.LoadTag(), 10u);

    EXPECT_EQ(pair.TakeIfUnchanged(P(0x1000), 10), P(0x1000));
    EXPECT_EQ(pair.LoadPointer(), nullptr);
    EXPECT_EQ(pair.LoadTag(), 11u);
}

TEST(AtomicTaggedPair, ExchangeEmptiesWithTheGivenTag)
{
    AtomicTaggedPair pair;
    pair.Store(P(0x1000), 3);
    EXPECT_EQ(pair.Exchange(42), P(0x1000));
    EXPECT_EQ(pair.LoadPointer(), nullptr);
    EXPECT_EQ(pair.LoadTag(), 42u);
}

TEST(AtomicTaggedPair, ReplaceIfTagLinksTheOldListBehindTheNewHead)
{
    AtomicTaggedPair pair;
    pair.Store(P(0x1000), 5);
    void* link = P(0xDEAD);

    EXPECT_FALSE(pair.ReplaceIfTag(P(0x2000), &link, 4));
    EXPECT_EQ(link, P(0xDEAD)) << "nothing written when the tag has moved on";
    EXPECT_EQ(pair.LoadPointer(), P(0x1000));

    EXPECT_TRUE(pair.ReplaceIfTag(P(0x2000), &link, 5));
    EXPECT_EQ(link, P(0x1000));
    EXPECT_EQ(pair.LoadPointer(), P(0x2000));
    EXPECT_EQ(pair.LoadTag(), 5u) << "the tag is kept";
}

TEST(AtomicTaggedPair, ConcurrentIncrementsNeverTearOrGetLost)
{
    // Every value stored has pointer == tag; a torn read or a lost update shows.
    constexpr int kWriters = 4;
    constexpr int kRounds = 20000;
    AtomicTaggedPair pair;
    std::atomic<bool> stop{false};
    std::atomic<long> torn{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&] {
            uint64_t tag;
            void* pointer = pair.Load(tag);
            for (int i = 0; i < kRounds; ++i)
            {
                while (!pair.CompareExchange(pointer, tag, P(reinterpret_cast<uintptr_t>(pointer) + 1), tag + 1))
                    ;
                pointer = P(reinterpret_cast<uintptr_t>(pointer) + 1);
                tag += 1;
            }
        });
    std::thread reader([&] {
        while (!stop.load())
        {
            const Snapshot s = Read(pair);
            if (reinterpret_cast<uintptr_t>(s.pointer) != s.tag)
                torn.fetch_add(1);
        }
    });
    for (std::thread& t : threads)
        t.join();
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(pair.LoadTag(), uint64_t(kWriters) * kRounds);
    EXPECT_EQ(pair.LoadPointer(), P(uintptr_t(kWriters) * kRounds));
}
