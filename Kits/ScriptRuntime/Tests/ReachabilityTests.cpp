// The reachability walk: what it finds (fields, arrays, boxes, coroutine frames, statics), what it
// must not (atomic contents, objects held only by handles), cycles, batches, bad input, and a
// second attached thread allocating while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "TestClasses.h"
#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reachability.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "scriptrt/Threads.h"

namespace RtReachTest
{
using scriptrt::Ref;

// The filter class: pointer-free, so its objects are allocated atomic.
class Target : public System::Object
{
    SCRIPT_CLASS(Target, System::Object);

public:
    int32_t id;
};

class ChainedTarget : public Target
{
    SCRIPT_CLASS(ChainedTarget, Target);

public:
    Ref<System::Object> next;
};

class Node : public System::Object
{
    SCRIPT_CLASS(Node, System::Object);

public:
    Ref<System::Object> a;
    Ref<System::Object> b;
    Ref<scriptrt::Array<Ref<System::Object>>> list;

    struct Statics
    {
        Ref<System::Object> kept;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
};
} // namespace RtReachTest

SCRIPT_REFLECT(RtReachTest::Target, "RtTest", SCRIPT_FIELD(id));
SCRIPT_REFLECT(RtReachTest::ChainedTarget, "RtTest", SCRIPT_FIELD(next));
SCRIPT_REFLECT(RtReachTest::Node, "RtTest", SCRIPT_FIELD(a), SCRIPT_FIELD(b), SCRIPT_FIELD(list),
               SCRIPT_STATIC_FIELD(kept));

namespace
{
using namespace RtReachTest;
using scriptrt::Ref;
using System::Collections::IEnumerator;

struct Findings
{
    Findings()
    {
        objects.reserve(1 << 16);
        batches.reserve(1 << 12);
        events.reserve(1 << 12);
    }
    std::vector<System::Object*> objects;
    std::vector<uint32_t> batches;
    std::vector<char> events;
    std::set<System::Object*> Set() const { return {objects.begin(), objects.end()}; }
};
Findings* s_Current = nullptr;

void Report(System::Object* const* objects, uint32_t count, void* userData)
{
    auto* findings = static_cast<Findings*>(userData);
    findings->objects.insert(findings->objects.end(), objects, objects + count);
    findings->batches.push_back(count);
    findings->events.push_back('r');
}
void WorldStop()
{
    s_Current->events.push_back('S');
}
void WorldStart()
{
    s_Current->events.push_back('E');
}

scriptrt::ReachabilityWalk* Begin(Findings& findings, uint32_t capacity = 1024)
{
    s_Current = &findings;
    return scriptrt::ReachabilityBegin(Target::Class(), capacity, &Report, &findings, &WorldStop, &WorldStart);
}

// Finds its root (through the frame) until it has run to its end.
Ref<IEnumerator> HoldAcrossYield(Ref<Target> held)
{
    co_yield nullptr;
    held->id += 1;
}

Ref<Target> NewTarget(int32_t id)
{
    Ref<Target> t = scriptrt::New<Target>();
    t->id = id;
    return t;
}

TEST(Reachability, FindsTargetsThroughFieldsArraysBoxesAndCoroutineFrames)
{
    ASSERT_TRUE(Target::Class()->pointerFree) << "the filter class here is the atomic case";
    Ref<Target> inField = NewTarget(1);
    Ref<ChainedTarget> inArray = scriptrt::New<ChainedTarget>();
    Ref<Target> behindDerived = NewTarget(2);
    inArray->next = behindDerived;
    Ref<Target> inBox = NewTarget(3);
    Ref<Target> inFrame = NewTarget(4);
    Ref<Node> root = scriptrt::New<Node>();
    root->a = inField;
    root->list = scriptrt::Array<Ref<System::Object>>::New(3);
    (*root->list)[1] = inArray;
    (*root->list)[2] = scriptrt::Box(RtTest::Holder{inBox, 7});
    Ref<IEnumerator> iterator = HoldAcrossYield(inFrame);
    ASSERT_TRUE(iterator->MoveNext());
    root->b = iterator;
    Ref<Target> unreferenced = NewTarget(5);

    Findings found;
    scriptrt::ReachabilityWalk* walk = Begin(found);
    ASSERT_NE(walk, nullptr);
    scriptrt::ReachabilityFromRoot(walk, root.get());
    scriptrt::ReachabilityEnd(walk);

    const std::set<System::Object*> expected = {inField.get(), inArray.get(), behindDerived.get(), inBox.get(),
                                                inFrame.get()};
    EXPECT_EQ(found.Set(), expected);
    EXPECT_EQ(found.objects.size(), expected.size()) << "each object once";
    EXPECT_FALSE(iterator->MoveNext());
    EXPECT_EQ(inFrame->id, 5);
    (void)unreferenced;
}

TEST(Reachability, AtomicObjectsAreNotScanned)
{
    Ref<Target> hidden = NewTarget(1);
    Ref<Target> alsoHidden = NewTarget(2);
    // The address of each target as the bytes of a string and of a plain number array.
    char16_t units[8] = {};
    const uintptr_t address = reinterpret_cast<uintptr_t>(hidden.get());
    std::memcpy(units, &address, sizeof(address));
    Ref<Node> root = scriptrt::New<Node>();
    root->a = System::String::FromUTF16(units, 8);
    auto numbers = scriptrt::Array<int64_t>::New(2);
    (*numbers)[1] = int64_t(reinterpret_cast<uintptr_t>(alsoHidden.get()));
    root->b = numbers;

    Findings found;
    scriptrt::ReachabilityWalk* walk = Begin(found);
    scriptrt::ReachabilityFromRoot(walk, root.get());
    scriptrt::ReachabilityEnd(walk);
    EXPECT_TRUE(found.objects.empty());
}

TEST(Reachability, CyclesEndAndResultsComeInBatchesOfTheCapacity)
{
    Ref<Node> first = scriptrt::New<Node>();
    Ref<Node> second = scriptrt::New<Node>();
    first->a = second;
    second->a = first;
    first->list = scriptrt::Array<Ref<System::Object>>::New(5);
    for (int i = 0; i < 5; ++i)
        (*first->list)[i] = NewTarget(i);
    second->list = first->list;

    Findings found;
    scriptrt::ReachabilityWalk* walk = Begin(found, 2);
    scriptrt::ReachabilityFromRoot(walk, first.get());
    scriptrt::ReachabilityFromRoot(walk, second.get()); // everything already seen
    scriptrt::ReachabilityEnd(walk);
    EXPECT_EQ(found.batches, (std::vector<uint32_t>{2, 2, 1}));
    EXPECT_EQ(found.Set().size(), 5u);
}

// What native code keeps for itself: uncollectable storage, as the handle table.
scriptrt::vector<Ref<Target>> s_NativeHeld;

TEST(Reachability, StaticsAreRootsAndHandlesAreNot)
{
    Ref<Target> inStatic = NewTarget(1);
    Ref<Target> inHandle = NewTarget(2);
    Ref<Target> inNativeStorage = NewTarget(3);
    Node::S().kept = inStatic;
    const uint32_t handle = scriptrt::GCHandleNew(inHandle.get());
    s_NativeHeld.push_back(inNativeStorage);

    Findings found;
    scriptrt::ReachabilityWalk* walk = Begin(found);
    scriptrt::ReachabilityFromStatics(walk);
    scriptrt::ReachabilityEnd(walk);
    const std::set<System::Object*> set = found.Set();
    EXPECT_EQ(set.count(inStatic.get()), 1u);
    EXPECT_EQ(set.count(inHandle.get()), 0u);
    EXPECT_EQ(set.count(inNativeStorage.get()), 0u);

    s_NativeHeld.clear();
    scriptrt::GCHandleFree(handle);
    Node::S().kept = nullptr;
}

TEST(Reachability, BadInputIsRefusedOrIgnored)
{
    LogCapture log;
    Findings found;
    s_Current = &found;
    EXPECT_EQ(scriptrt::ReachabilityBegin(Target::Class(), 0, &Report, &found, nullptr, nullptr), nullptr);
    EXPECT_EQ(scriptrt::ReachabilityBegin(nullptr, 8, &Report, &found, nullptr, nullptr), nullptr);
    EXPECT_EQ(scriptrt::ReachabilityBegin(Target::Class(), 8, nullptr, &found, nullptr, nullptr), nullptr);
    EXPECT_EQ(log.Count(), 3u);
    scriptrt::ReachabilityFromRoot(nullptr, nullptr);
    scriptrt::ReachabilityFromStatics(nullptr);
    scriptrt::ReachabilityEnd(nullptr);

    int64_t onTheStack[4] = {};
    scriptrt::ReachabilityWalk* walk = Begin(found);
    EXPECT_EQ(scriptrt::ReachabilityBegin(Target::Class(), 8, &Report, &found, nullptr, nullptr), nullptr)
        << "one walk at a time";
    EXPECT_EQ(log.Count(), 4u);
    scriptrt::ReachabilityFromRoot(walk, nullptr);
    scriptrt::ReachabilityFromRoot(walk, reinterpret_cast<System::Object*>(onTheStack));
    scriptrt::ReachabilityFromRoot(walk, reinterpret_cast<System::Object*>(0x10));
    scriptrt::ReachabilityEnd(walk);
    EXPECT_TRUE(found.objects.empty());
    EXPECT_EQ(found.events, (std::vector<char>{'S', 'E'}));
}

TEST(Reachability, RunsBetweenOneWorldStopAndOneStartWhileAnotherThreadAllocates)
{
    constexpr int kTargets = 20000;
    Ref<Node> root = scriptrt::New<Node>();
    root->list = scriptrt::Array<Ref<System::Object>>::New(kTargets);
    for (int i = 0; i < kTargets; ++i)
        (*root->list)[i] = NewTarget(i);

    std::atomic<bool> stop{false};
    std::atomic<int64_t> allocated{0};
    std::thread allocator([&] {
        scriptrt::ThreadAttachment attach;
        Ref<Node> chain;
        while (!stop.load())
        {
            Ref<Node> node = scriptrt::New<Node>();
            node->a = chain;
            node->b = NewTarget(-1);
            chain = (allocated.fetch_add(1) % 1000) ? node : Ref<Node>();
        }
    });
    while (allocated.load() < 1000)
        std::this_thread::yield();

    for (int round = 0; round < 20; ++round)
    {
        Findings found;
        scriptrt::ReachabilityWalk* walk = Begin(found, 4096);
        scriptrt::ReachabilityFromRoot(walk, root.get());
        scriptrt::ReachabilityEnd(walk);
        EXPECT_EQ(found.objects.size(), size_t(kTargets));
        EXPECT_EQ(found.events.front(), 'S');
        EXPECT_EQ(found.events.back(), 'E');
        EXPECT_EQ(std::count(found.events.begin(), found.events.end(), 'S'), 1);
        EXPECT_EQ(std::count(found.events.begin(), found.events.end(), 'E'), 1);
    }
    stop = true;
    allocator.join();
}
} // namespace
