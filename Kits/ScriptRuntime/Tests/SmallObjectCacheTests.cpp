// Small objects come from per-thread runs of fresh memory: every object handed out is new and
// stays intact while reachable (pointer-free boxes included), a dropped one is collected, and
// threads that end leave nothing behind that breaks later allocations. Blocks of boxes are kept
// from one collection to the next: the boxes made in them behave as any others, and keeping them
// never makes the heap grow.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "TestClasses.h"
#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Threads.h"

namespace RtTest
{
class BoxHolder : public System::Object
{
    SCRIPT_CLASS(BoxHolder, System::Object);

public:
    Ref<System::Object> held;
};
} // namespace RtTest
SCRIPT_REFLECT(RtTest::BoxHolder, "RtTest", SCRIPT_FIELD(held));

using namespace scriptrt;
using namespace RtTest;

namespace
{

// Runs work(0) .. work(threads - 1) on threads attached to the runtime and work(threads) here.
template<class Work>
void RunOnAttachedThreadsAndHere(int threads, Work& work)
{
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&work, t] {
            ThreadAttachment attach;
            work(t);
        });
    work(threads);
    for (std::thread& thread : running)
        thread.join();
}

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

// Boxes only, enough to fill many blocks, collected over so that the next boxes come from kept
// blocks swept again.
__attribute__((noinline)) void ChurnBoxBlocks(int rounds, int perRound)
{
    for (int r = 0; r < rounds; ++r)
    {
        for (int i = 0; i < perRound; ++i)
            Box(int32_t(-1));
        GCCollect();
    }
}

// Where a box is held: a script object's field, an array element, a strong handle, the native
// stack. Each holds `n` boxes of values from `base`, made after box garbage had filled blocks that
// collections then found empty but for what is kept.
struct BoxesHeld
{
    Ref<Array<Ref<BoxHolder>>> holders;
    Ref<Array<Ref<System::Object>>> elements;
    Ref<Array<uint32_t>> handles; // strong handles
};

__attribute__((noinline)) void HoldBoxes(BoxesHeld* held, System::Object* volatile* onStack, int32_t base, int n,
                                         int churn)
{
    held->holders = Array<Ref<BoxHolder>>::New(n);
    held->elements = Array<Ref<System::Object>>::New(n);
    held->handles = Array<uint32_t>::New(n);
    for (int i = 0; i < n; ++i)
    {
        if (i % 64 == 0)
            ChurnBoxBlocks(1, churn);
        Ref<BoxHolder> h = BoxHolder::New();
        h->held = Box(int32_t(base + i));
        (*held->holders)[i] = h;
        (*held->elements)[i] = Box(int64_t(base + i) << 24);
        (*held->handles)[i] = GCHandleNew(Box(int32_t(~(base + i))).object());
        onStack[i] = Box(int32_t(base - i)).object();
    }
}

void ExpectHeld(const BoxesHeld& held, System::Object* volatile const* onStack, int32_t base, int n, const char* thread)
{
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(Unbox<int32_t>((*held.holders)[i]->held), base + i) << thread << " field " << i;
        EXPECT_EQ(Unbox<int64_t>((*held.elements)[i]), int64_t(base + i) << 24) << thread << " element " << i;
        EXPECT_EQ(Unbox<int32_t>(Ref<System::Object>(GCHandleGetTarget((*held.handles)[i]))), ~(base + i))
            << thread << " handle " << i;
        EXPECT_EQ(Unbox<int32_t>(Ref<System::Object>(onStack[i])), base - i) << thread << " stack " << i;
    }
}

// Boxes made in reused blocks, referred to only by weak handles.
__attribute__((noinline)) void MakeWeakBoxesInReusedBlocks(uint32_t* handles, int n, int churn)
{
    ChurnBoxBlocks(2, churn);
    for (int i = 0; i < n; ++i)
        handles[i] = GCHandleNewWeak(Box(int32_t(i)).object());
}

// Pointer-free objects of a size other than the boxes'.
__attribute__((noinline)) void ChurnArrays(int count)
{
    for (int i = 0; i < count; ++i)
        Array<uint8_t>::New(40)->data()[0] = 1;
}

// Pointer-free objects of every cached size: a string of one character (the boxes' size) and
// byte arrays of three to six granules, each filled from its stamp.
constexpr int kByteArrayLengths[] = {8, 24, 40, 56};

struct StampedObjects
{
    scriptrt::vector<Ref<System::Object>> objects; // scanned: the only references to them
    std::vector<int> stamps;                       // one per object, in the same order
};

__attribute__((noinline)) void MakeStamped(StampedObjects* kept, int stamp)
{
    const bool keep = stamp % 3 == 0; // the others are garbage among the survivors
    Ref<System::String> s = System::String::New(char16_t(u'A' + stamp % 26), 1);
    if (keep)
    {
        kept->objects.push_back(s);
        kept->stamps.push_back(stamp);
    }
    for (int length : kByteArrayLengths)
    {
        Ref<Array<uint8_t>> a = Array<uint8_t>::New(length);
        for (int i = 0; i < length; ++i)
            a->data()[i] = uint8_t(stamp + i);
        if (keep)
        {
            kept->objects.push_back(a);
            kept->stamps.push_back(stamp);
        }
    }
}

void ExpectStamped(const StampedObjects& kept, std::set<void*>* seen, const char* thread)
{
    ASSERT_EQ(kept.objects.size(), kept.stamps.size());
    for (size_t k = 0; k < kept.objects.size(); ++k)
    {
        System::Object* o = kept.objects[k].object();
        const int stamp = kept.stamps[k];
        ASSERT_TRUE(o) << thread;
        EXPECT_TRUE(seen->insert(o).second) << thread << ": one object handed out twice";
        if (o->GetClassInfo() == System::String::Class())
        {
            auto* s = static_cast<System::String*>(o);
            ASSERT_EQ(s->get_Length(), 1) << thread << " stamp " << stamp;
            EXPECT_EQ(s->View()[0], char16_t(u'A' + stamp % 26)) << thread << " stamp " << stamp;
            continue;
        }
        auto* a = static_cast<Array<uint8_t>*>(o);
        bool intact = true;
        for (int i = 0; i < a->get_Length(); ++i)
            intact = intact && a->data()[i] == uint8_t(stamp + i);
        EXPECT_TRUE(intact) << thread << " stamp " << stamp << " length " << a->get_Length();
    }
}

} // namespace

// Every third pointer-free object of each cached size is kept, round after round with collections
// between, on several threads: the blocks come back from the collector with survivors scattered
// through them, so the free lists objects are taken from skip live ones, and nothing kept is ever
// handed out again or written over.
TEST(SmallObjectCache, PointerFreeObjectsOfEverySizeStayIntactAmongGarbage)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    const bool stress = GCStressInterval() != 0;
    const int rounds = stress ? 3 : 6;
    const int perRound = stress ? 200 : 5000;
    constexpr int kThreads = 3;
    StampedObjects* kept[kThreads + 1];
    for (StampedObjects*& k : kept)
        k = new StampedObjects;
    auto work = [&](int t) {
        for (int r = 0; r < rounds; ++r)
        {
            for (int i = 0; i < perRound; ++i)
                MakeStamped(kept[t], (t * rounds + r) * perRound + i);
            GCCollect();
        }
    };
    RunOnAttachedThreadsAndHere(kThreads, work);
    CollectSeveral();
    ChurnArrays(20000);
    ChurnBoxes(20000);
    std::set<void*> seen;
    for (int t = 0; t <= kThreads; ++t)
    {
        const std::string name = "thread " + std::to_string(t);
        ExpectStamped(*kept[t], &seen, name.c_str());
        delete kept[t];
    }
}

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

// A box made in a block kept from an earlier collection lives while a script field, an array, a
// strong handle or the native stack refers to it, on every thread, through collections; dropped, it
// is collected like any other.
TEST(SmallObjectCache, BoxesInKeptBlocksLiveWhileHeldAndAreCollectedWhenDropped)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    const bool stress = GCStressInterval() != 0; // a collection every few allocations: fewer of them
    const int n = stress ? 40 : 400;
    const int churn = stress ? 300 : 20000;
    const int weakCount = stress ? 100 : 8000;
    constexpr int kThreads = 4;
    std::atomic<int> done{0};
    auto work = [&](int t) {
        const std::string name = "thread " + std::to_string(t);
        const int32_t base = (t + 1) * 1000000;
        // In malloc memory: only the arrays' scanned storage, the handles and the stack hold boxes.
        auto* held = new scriptrt::vector<BoxesHeld>(1);
        System::Object* volatile onStack[400] = {};
        HoldBoxes(&(*held)[0], onStack, base, n, churn);
        ChurnBoxBlocks(3, churn);
        ExpectHeld((*held)[0], onStack, base, n, name.c_str());
        for (int i = 0; i < n; ++i)
            GCHandleFree((*(*held)[0].handles)[i]);
        delete held;

        // Enough boxes to span dozens of blocks: were a block's keeper handed out as a box, one box
        // a block would stay; stack scanning is conservative, and a stray word keeps only a few.
        std::vector<uint32_t> weak(static_cast<size_t>(weakCount));
        MakeWeakBoxesInReusedBlocks(weak.data(), weakCount, churn);
        EXPECT_GE(ClearedAfterCollecting(weak.data(), weakCount), weakCount - 12) << name;
        done.fetch_add(1);
    };
    RunOnAttachedThreadsAndHere(kThreads, work);
    EXPECT_EQ(done.load(), kThreads + 1);
}

// Blocks of boxes are kept only within what collections leave free: boxes churned through the
// whole heap several times, then objects of another size churned the same way, leave the heap at
// the size it had (keeping every emptied block of boxes would make the heap grow for the others).
TEST(SmallObjectCache, KeptBlocksOfBoxesNeverMakeTheHeapGrow)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    if (GCStressInterval() != 0)
        GTEST_SKIP() << "the heap is gone through by allocation, not by forced collections";
    // Up to the first collection of the churn the heap may still grow as it always did.
    const int64_t start = GCCollectionCount();
    while (GCCollectionCount() == start)
        Box(int32_t(-1));
    const size_t heap = GCHeapSize();
    const int boxesPerHeap = int(heap / 32);
    struct Phase
    {
        const char* what;
        void (*churn)(int);
        int count;
    } phases[] = {
        {"boxes",
         [](int count) {
             for (int i = 0; i < count; ++i)
                 Box(int32_t(i));
         },
         3 * boxesPerHeap},
        {"arrays after boxes", &ChurnArrays, boxesPerHeap},
        {"boxes again",
         [](int count) {
             for (int i = 0; i < count; ++i)
                 Box(int64_t(i));
         },
         3 * boxesPerHeap},
        {"arrays and boxes in turn",
         [](int count) {
             for (int i = 0; i < count; ++i)
             {
                 Box(int32_t(i));
                 if (i % 4 == 0)
                     Array<uint8_t>::New(40);
             }
         },
         3 * boxesPerHeap},
    };
    for (const Phase& phase : phases)
    {
        const int64_t before = GCCollectionCount();
        phase.churn(phase.count);
        EXPECT_GE(GCCollectionCount() - before, 2) << phase.what;
        EXPECT_EQ(GCHeapSize(), heap) << phase.what;
    }
}
