// Small objects come from per-thread runs of fresh memory: every object handed out is new and
// stays intact while reachable (pointer-free boxes included), a dropped one is collected, and
// threads that end leave nothing behind that breaks later allocations.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "TestClasses.h"
#include "scriptrt/Box.h"
#include "scriptrt/GC.h"
#include "scriptrt/Threads.h"

using namespace scriptrt;
using namespace RtTest;

namespace
{

// Garbage of the boxes' sizes, so freed memory would be handed out again.
__attribute__((noinline)) void ChurnBoxes(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Box(int32_t(-1));
        Box(int64_t(-1));
        scriptrt::New<Unit>()->hitPoints = -1;
    }
}

// Boxes of two sizes and a scanned object per step, held only by collector-scanned storage.
__attribute__((noinline)) void FillKept(scriptrt::vector<Ref<System::Object>>* kept, int32_t base, int n)
{
    for (int i = 0; i < n; ++i)
    {
        kept->push_back(Box(int32_t(base + i)));
        kept->push_back(Box(int64_t(base + i) << 20));
        Ref<Unit> u = scriptrt::New<Unit>();
        u->hitPoints = base + i;
        kept->push_back(u);
        if (i % 500 == 0)
            ChurnBoxes(200);
    }
}

void ExpectKept(const scriptrt::vector<Ref<System::Object>>& kept, int32_t base, int n, std::set<void*>* seen)
{
    ASSERT_EQ(kept.size(), size_t(n) * 3);
    for (int i = 0; i < n; ++i)
    {
        System::Object* a = kept[size_t(i) * 3].object();
        System::Object* b = kept[size_t(i) * 3 + 1].object();
        System::Object* c = kept[size_t(i) * 3 + 2].object();
        ASSERT_TRUE(a && b && c);
        EXPECT_EQ(Unbox<int32_t>(kept[size_t(i) * 3]), base + i);
        EXPECT_EQ(Unbox<int64_t>(kept[size_t(i) * 3 + 1]), int64_t(base + i) << 20);
        ASSERT_EQ(c->GetClassInfo(), Unit::Class());
        EXPECT_EQ(static_cast<Unit*>(c)->hitPoints, base + i);
        for (System::Object* o : {a, b, c})
            EXPECT_TRUE(seen->insert(o).second) << "one object handed out twice";
    }
}

__attribute__((noinline)) void MakeWeakBoxes(uint32_t* handles, int n)
{
    for (int i = 0; i < n; ++i)
        handles[i] = GCHandleNewWeak(Box(int32_t(i)).object());
}

} // namespace

TEST(SmallObjectCache, ObjectsFromSeveralThreadsStayDistinctAndIntactThroughCollections)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    // Collections fall between refills and in the middle of them, on every thread.
    StressScope stress(97);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 3000;
    // Each list lives in malloc memory: only its scanned storage refers to the objects.
    using KeptList = scriptrt::vector<Ref<System::Object>>;
    KeptList* kept[kThreads + 1];
    for (KeptList*& list : kept)
        list = new KeptList;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([list = kept[t], t] {
            ThreadAttachment attach;
            FillKept(list, t * 100000, kPerThread);
            GCCollect();
        });
    }
    FillKept(kept[kThreads], kThreads * 100000, kPerThread);
    for (std::thread& thread : threads)
        thread.join();
    // The ended threads' cached memory is garbage now; reuse it from here.
    CollectSeveral();
    ChurnBoxes(20000);
    std::set<void*> seen;
    for (int t = 0; t <= kThreads; ++t)
    {
        ExpectKept(*kept[t], t * 100000, kPerThread, &seen);
        delete kept[t];
    }
}

TEST(SmallObjectCache, ADroppedBoxIsCollected)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    constexpr int kCount = 16;
    uint32_t handles[kCount];
    MakeWeakBoxes(handles, kCount);
    // Stack scanning is conservative: a stray word may keep one alive, never most of them.
    EXPECT_GE(ClearedAfterCollecting(handles, kCount), kCount * 3 / 4);
}
