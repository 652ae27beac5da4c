#include "Runtime/Assets/Loading/LoadOperation.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Tests/AssetsTestClasses.h"
#include "Runtime/Assets/Tests/AssetsTestFiles.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"

namespace
{
using namespace assets_test;

// The texture module's uploads as the tests play them: every Texture2D read gets fence 7, and
// the fence passes when the test says so. Progress is sampled at every object read.
struct UploadPlay
{
    std::atomic<bool> fencePassed{false};
    bool texturesPending = false;
    // Milliseconds every fence check takes, part of the cost of integrating that object.
    int fenceCheckMs = 0;
    std::mutex mutex;
    std::vector<float> progress;
    LoadOperation* operation = nullptr;
};
UploadPlay* s_Play = nullptr;

bool QueryPendingUpload(Object* object, void** outRecord, uint64_t* outFence)
{
    {
        std::lock_guard<std::mutex> guard(s_Play->mutex);
        if (s_Play->operation != nullptr)
            s_Play->progress.push_back(s_Play->operation->GetProgress());
    }
    if (!s_Play->texturesPending || !object->IsDerivedFrom(Texture2DType()))
        return false;
    *outRecord = object;
    *outFence = 7;
    return true;
}

bool HasFencePassed(void* record, uint64_t fence)
{
    EXPECT_NE(record, nullptr) << "the record the query gave";
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(s_Play->fenceCheckMs))
    {
    }
    return fence == 7 && s_Play->fencePassed.load();
}

const AsyncUploadHooks kHooks = {&QueryPendingUpload, &HasFencePassed};

class LoadOperationTest : public AssetFileTest
{
protected:
    void SetUp() override
    {
        AssetFileTest::SetUp();
        s_Play = &play;
        LoadOperation::SetAsyncUploadHooks(&kHooks);
        ResetAwakes();
        DestroyPreloadManager();
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        LoadOperation::SetAsyncUploadHooks(nullptr);
        s_Play = nullptr;
        if (operation != nullptr)
            operation->Release();
        AssetFileTest::TearDown();
    }

    // A file of the given classes at local identifiers 1, 2, ...; the operation lists them all.
    std::vector<int32_t> Prepare(const std::vector<int32_t>& classes)
    {
        std::vector<StoredObject> objects;
        for (size_t i = 0; i < classes.size(); ++i)
            objects.push_back({static_cast<int64_t>(i + 1), classes[i], NamedBytes("o" + std::to_string(i))});
        const std::string path = Write("load.assets", objects);
        std::vector<int32_t> ids;
        operation = new LoadResourceOperation();
        for (size_t i = 0; i < classes.size(); ++i)
        {
            ids.push_back(ID(path, static_cast<int64_t>(i + 1)));
            operation->GetInstanceIDs().push_back(ids.back());
        }
        return ids;
    }
    static int Registered(const std::vector<int32_t>& ids)
    {
        int count = 0;
        for (int32_t id : ids)
            count += Object::IDToPointer(id) != nullptr ? 1 : 0;
        return count;
    }

    UploadPlay play;
    LoadOperation* operation = nullptr;
};

const int32_t kMaterial = 21;
const int32_t kMesh = 43;
const int32_t kTexture2D = 28;
const int32_t kClip = 74;

TEST_F(LoadOperationTest, ProgressClimbsToNineTenthsWhileReadingAndIsOneWhenPerformEnds)
{
    const std::vector<int32_t> ids = Prepare({kMaterial, kMesh, kMaterial, kClip, kMaterial, kMaterial});
    play.operation = operation;
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().WaitForAllOperations();

    ASSERT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    ASSERT_EQ(play.progress.size(), ids.size());
    for (size_t i = 1; i < play.progress.size(); ++i)
        EXPECT_GT(play.progress[i], play.progress[i - 1]);
    EXPECT_FLOAT_EQ(play.progress.back(), 0.9f);
    // Every object integrated once, the mesh and the clip too, although they were queued twice
    // (when read, and again with everything still waiting).
    for (int32_t id : ids)
    {
        EXPECT_NE(Object::IDToPointer(id), nullptr);
        EXPECT_EQ(AwakeCount(id), 1) << id;
    }
    EXPECT_TRUE(operation->GetInstanceIDs().empty());
}

TEST_F(LoadOperationTest, ReadingWithoutTheScriptRuntimeAsksNothingOfIt)
{
    // These tests start the engine without the script runtime: the reading thread has no
    // managed memory to reach and must not ask to attach to a runtime that is not there (the
    // runtime refuses with an error on its own output, not the engine's log).
    const std::vector<int32_t> ids = Prepare({kMaterial, kMesh});
    testing::internal::CaptureStderr();
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().WaitForAllOperations();
    const std::string output = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(operation->IsDone());
    EXPECT_EQ(Registered(ids), 2);
    EXPECT_EQ(output.find("attach"), std::string::npos) << output;
}

TEST_F(LoadOperationTest, ABudgetOfZeroIntegratesNothing)
{
    const std::vector<int32_t> ids = Prepare({kMaterial, kMesh, kMaterial});
    // Before Perform both queues are empty: nothing holds the operation back.
    EXPECT_TRUE(operation->IntegrateTimeSliced(0));
    operation->Perform();
    EXPECT_FALSE(operation->IntegrateTimeSliced(0));
    EXPECT_EQ(Registered(ids), 0);
    EXPECT_TRUE(operation->IntegrateTimeSliced(1000));
    EXPECT_EQ(Registered(ids), 3);
    operation->IntegrateMainThread();
}

TEST_F(LoadOperationTest, AnObjectBehindAPendingUploadFenceWaitsAndSoDoesEverythingAfterIt)
{
    play.texturesPending = true;
    const std::vector<int32_t> ids = Prepare({kMaterial, kTexture2D, kMesh, kMaterial});
    operation->Perform();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(operation->IntegrateTimeSliced(1000));
    EXPECT_EQ(Registered(ids), 0);

    play.fencePassed = true;
    EXPECT_TRUE(operation->IntegrateTimeSliced(1000));
    EXPECT_EQ(Registered(ids), 4);
    // Everything but the texture (the settings tests' stand-in, which counts nothing) counts its
    // after-load call: once, although queued twice.
    for (size_t i : {0, 2, 3})
        EXPECT_EQ(AwakeCount(ids[i]), 1) << i;
    operation->IntegrateMainThread();
}
// A frame starts no object that, costing what the last one did, would end past the budget: with
// objects of 3 ms and a budget of 4 ms each frame integrates one, where testing the budget only
// after each object would let a second one run the frame to 6 ms.
TEST_F(LoadOperationTest, AFrameStartsNoObjectTheLastOneSaysWouldEndPastTheBudget)
{
    play.texturesPending = true;
    play.fencePassed = true;
    play.fenceCheckMs = 3;
    const std::vector<int32_t> ids = Prepare({kTexture2D, kTexture2D, kTexture2D});
    operation->Perform();
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_FALSE(operation->IntegrateTimeSliced(4));
        EXPECT_EQ(Registered(ids), frame + 1);
    }
    // What is left (the textures' second entries) costs nothing and fits one frame.
    play.fenceCheckMs = 0;
    EXPECT_TRUE(operation->IntegrateTimeSliced(4));
    operation->IntegrateMainThread();
}

// Under the per-frame update the frame's deadline bounds the step as well as its budget: work
// done earlier in the frame comes out of the time the objects get.
TEST_F(LoadOperationTest, TheFramesDeadlineBoundsTheStepAsWellAsItsBudget)
{
    const std::vector<int32_t> ids = Prepare({kMaterial, kMesh, kMaterial});
    operation->Perform();
    // A frame of 2 ms that started 5 ms ago: its budget is spent.
    operation->m_FrameStart = GetMonotonicTicks();
    operation->m_FrameBudgetMs = 2;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(5))
    {
    }
    EXPECT_FALSE(operation->IntegrateTimeSliced(1000));
    EXPECT_EQ(Registered(ids), 0);
    operation->m_FrameBudgetMs = 1000;
    EXPECT_TRUE(operation->IntegrateTimeSliced(1000));
    EXPECT_EQ(Registered(ids), 3);
    operation->m_FrameStart = 0;
    operation->IntegrateMainThread();
}

// Under a frame the step leaves the frame's reserve unused at the end of the budget, and reports
// when its last object ended.
TEST_F(LoadOperationTest, AFramesReserveComesOffTheEndOfItsBudget)
{
    const std::vector<int32_t> ids = Prepare({kMaterial, kMesh, kMaterial});
    operation->Perform();
    const uint64_t frameStart = GetMonotonicTicks();
    operation->m_FrameStart = frameStart;
    operation->m_FrameBudgetMs = 1000;
    // A reserve as large as the budget leaves no time for any object.
    operation->m_FrameReserveNs = 1000u * 1000000u;
    EXPECT_FALSE(operation->IntegrateTimeSliced(1000));
    EXPECT_EQ(Registered(ids), 0);
    EXPECT_EQ(operation->m_LastWorkEnd, 0u);

    operation->m_FrameReserveNs = 1000;
    EXPECT_TRUE(operation->IntegrateTimeSliced(1000));
    EXPECT_EQ(Registered(ids), 3);
    EXPECT_GT(operation->m_LastWorkEnd, frameStart);
    EXPECT_LE(operation->m_LastWorkEnd, GetMonotonicTicks());
    operation->m_FrameStart = 0;
    operation->m_FrameReserveNs = 0;
    operation->IntegrateMainThread();
}

// Run-time objects until two more registrations fit before the registry grows, counted after a
// rebuild (no deleted entries left to reuse) and at a size where rebuilds are costly.
std::vector<Object*> FillUntilTwoRegistrationsBeforeGrowth(InstanceIDToObjectMap& map)
{
    std::vector<Object*> fillers;
    auto fill = [&]() {
        fillers.push_back(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    };
    while (map.deleted_count() != 0 || map.bucket_count() < 8192)
        fill();
    while (map.size() + 2 < map.bucket_count() / 2)
        fill();
    return fillers;
}

// Registering into a half-full registry rebuilds all of it, a cost of thousands of integrations:
// the object that would do it starts the next frame, unless it is the frame's first.
TEST_F(LoadOperationTest, AnObjectWhoseRegistrationRebuildsALargeRegistryStartsTheNextFrame)
{
    const std::vector<int32_t> ids = Prepare({kMaterial, kMaterial, kMaterial, kMaterial, kMaterial});
    operation->Perform();

    InstanceIDToObjectMap& map = *Object::GetInstanceIDToObjectMap();
    std::vector<Object*> fillers = FillUntilTwoRegistrationsBeforeGrowth(map);
    const size_t buckets = map.bucket_count();
    ResetAwakes();

    EXPECT_FALSE(operation->IntegrateTimeSliced(1000));
    EXPECT_EQ(Registered(ids), 2);
    EXPECT_EQ(map.bucket_count(), buckets);
    EXPECT_TRUE(operation->IntegrateTimeSliced(1000));
    EXPECT_EQ(Registered(ids), 5);
    EXPECT_GT(map.bucket_count(), buckets);
    // The order of integration is the queue's, across the frames.
    EXPECT_EQ(AwakeOrder(), ids);
    operation->IntegrateMainThread();
    for (Object* filler : fillers)
        Object::Destroy(filler);
}

// The bucket array a load's registrations will grow a large registry into is made while the
// load reads (on the preload thread), so the rebuild on the main thread takes it; whatever the
// load made and did not use goes when its integration ends.
TEST_F(LoadOperationTest, TheRegistryArrayALoadWillGrowIntoIsMadeWhileItReads)
{
    const std::vector<int32_t> ids = Prepare({kMaterial, kMaterial, kMaterial, kMaterial, kMaterial});
    InstanceIDToObjectMap& map = *Object::GetInstanceIDToObjectMap();
    std::vector<Object*> fillers = FillUntilTwoRegistrationsBeforeGrowth(map);
    const size_t buckets = map.bucket_count();
    EXPECT_EQ(map.spare_count(), 0u);

    operation->Perform();
    EXPECT_EQ(map.spare_count(), 1u);
    EXPECT_EQ(map.bucket_count(), buckets);
    while (!operation->IntegrateTimeSliced(1000))
    {
    }
    EXPECT_EQ(Registered(ids), 5);
    EXPECT_EQ(map.bucket_count(), buckets * 2);
    EXPECT_EQ(map.spare_count(), 0u); // the rebuild took it

    // A spare no rebuild reaches is released with the integration's end.
    map.AddSpareBuckets(map.MakeEmptyBuckets(buckets * 8), buckets * 8);
    operation->IntegrateMainThread();
    EXPECT_EQ(map.spare_count(), 0u);
    for (Object* filler : fillers)
        Object::Destroy(filler);
}
} // namespace
