#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/AssetBundles/AssetBundleRequest.h"
#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Assets/Tests/CollectionTestClasses.h"
#include "Runtime/Assets/Tests/SceneTestClasses.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tests/Support/LogRecorder.h"

using namespace assets_test;

namespace
{
std::string s_Console;

bool CaptureConsole(LogType, const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    s_Console += buffer;
    return false;
}

template<class T>
T* Make(const char* name = "")
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (name[0] != '\0')
        object->SetName(name);
    return object;
}

bool Alive(int32_t id)
{
    return Object::IDToPointer(id) != nullptr;
}

// Each test starts from a collected world, so the console line counts only its own objects.
class CollectUnusedAssetsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetPrintfRedirect(&CaptureConsole);
        CollectUnusedAssets(false);
        FlushBatchDeleteObjects();
        s_Console.clear();
    }
    void TearDown() override
    {
        for (auto* callback : m_Callbacks)
            GetGlobalCallbacks().collectUnusedAssetRoots.Unregister(callback);
        for (int32_t id : m_SceneObjects)
            if (Object* object = Object::IDToPointer(id))
                DestroyGameObjectHierarchy(*static_cast<GameObject*>(object));
        SetUnusedAssetScriptingHooks(nullptr);
        CollectUnusedAssets(false);
        FlushBatchDeleteObjects();
        SetPrintfRedirect(nullptr);
    }

    // A run-time scene object whose component refers to the given objects.
    ReferringComponent* SceneHolder(std::vector<Object*> references)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Holder");
        m_SceneObjects.push_back(gameObject->GetInstanceID());
        ReferringComponent* holder = Make<ReferringComponent>();
        gameObject->AddComponentInternal(holder);
        for (Object* reference : references)
            holder->m_References.push_back(PPtr<Object>(reference));
        return holder;
    }

    void Collect(bool scripts = false)
    {
        CollectUnusedAssets(scripts);
        FlushBatchDeleteObjects();
    }

    void OnRoots(void (*callback)(GenericSlowGarbageCollector&))
    {
        GetGlobalCallbacks().collectUnusedAssetRoots.Register(callback);
        m_Callbacks.push_back(callback);
    }

    std::vector<int32_t> m_SceneObjects;
    std::vector<void (*)(GenericSlowGarbageCollector&)> m_Callbacks;
};

TEST_F(CollectUnusedAssetsTest, KeepsWhatTheSceneReachesAndDeletesTheRest)
{
    ReferringAsset* texture = Make<ReferringAsset>("texture");
    ReferringAsset* material = Make<ReferringAsset>("material");
    material->m_References.push_back(PPtr<Object>(texture));
    ReferringAsset* unused = Make<ReferringAsset>("unused");
    ReferringAsset* alsoUnused = Make<ReferringAsset>("also unused");
    alsoUnused->m_References.push_back(PPtr<Object>(texture)); // referring does not keep the referrer
    SceneHolder({material});
    GameObject* loose = CreateGameObjectWithTransform("Loose"); // referenced by nothing
    m_SceneObjects.push_back(loose->GetInstanceID());
    const int32_t ids[] = {texture->GetInstanceID(), material->GetInstanceID(),
                           unused->GetInstanceID(),  alsoUnused->GetInstanceID(),
                           loose->GetInstanceID(),   loose->GetComponentAtIndex(0).GetInstanceID()};
    const size_t before = Object::GetInstanceIDToObjectMap()->size();

    Collect();

    EXPECT_TRUE(Alive(ids[0]));
    EXPECT_TRUE(Alive(ids[1]));
    EXPECT_FALSE(Alive(ids[2]));
    EXPECT_FALSE(Alive(ids[3]));
    EXPECT_TRUE(Alive(ids[4])) << "run-time game objects belong to their scene";
    EXPECT_TRUE(Alive(ids[5])) << "and so do their transforms";
    char expected[160];
    std::snprintf(expected, sizeof(expected),
                  "\nUnloading 2 unused Assets to reduce memory usage. Loaded Objects now: %d.\n", int(before) - 2);
    EXPECT_EQ(s_Console.find(expected), 0u) << s_Console;
    EXPECT_NE(s_Console.find("Total: "), std::string::npos);
    EXPECT_NE(s_Console.find(" ms (FindLiveObjects: "), std::string::npos);
    EXPECT_NE(s_Console.find(" ms  DeleteObjects: "), std::string::npos);
    EXPECT_EQ(s_Console.substr(s_Console.size() - 6), " ms)\n\n");
}

TEST_F(CollectUnusedAssetsTest, HideFlag32KeepsAnObjectAndWhatItRefersTo)
{
    ReferringAsset* kept = Make<ReferringAsset>();
    ReferringAsset* referenced = Make<ReferringAsset>();
    ReferringAsset* transitively = Make<ReferringAsset>();
    kept->m_References.push_back(PPtr<Object>(referenced));
    referenced->m_References.push_back(PPtr<Object>(transitively));
    kept->SetHideFlags(32);
    ReferringAsset* otherFlag = Make<ReferringAsset>();
    otherFlag->SetHideFlags(1);
    const int32_t ids[] = {kept->GetInstanceID(), referenced->GetInstanceID(), transitively->GetInstanceID(),
                           otherFlag->GetInstanceID()};

    Collect();

    EXPECT_TRUE(Alive(ids[0]));
    EXPECT_TRUE(Alive(ids[1]));
    EXPECT_TRUE(Alive(ids[2]));
    EXPECT_FALSE(Alive(ids[3]));
    Object::Destroy(Object::IDToPointer(ids[0]));
}

TEST_F(CollectUnusedAssetsTest, PersistentHierarchiesAreAssetsAndNoVisitClassesKeepOnlyThemselves)
{
    // A prefab-like asset: persistent game object and transform, a persistent component
    // referring to a texture.
    auto makePrefab = [](ReferringAsset* texture) {
        GameObject* prefab = CreateGameObjectWithTransform("Prefab");
        ReferringComponent* part = Make<ReferringComponent>();
        prefab->AddComponentInternal(part);
        part->m_References.push_back(PPtr<Object>(texture));
        for (Object* object : {static_cast<Object*>(prefab), static_cast<Object*>(&prefab->GetComponentAtIndex(0)),
                               static_cast<Object*>(part)})
            object->SetIsPersistent(true);
        return prefab;
    };
    ReferringAsset* usedTexture = Make<ReferringAsset>();
    ReferringAsset* unusedTexture = Make<ReferringAsset>();
    GameObject* used = makePrefab(usedTexture);
    GameObject* unused = makePrefab(unusedTexture);
    // Kept when reached, but what it refers to is not followed.
    UnvisitedAsset* unvisited = Make<UnvisitedAsset>();
    ReferringAsset* behindUnvisited = Make<ReferringAsset>();
    unvisited->m_References.push_back(PPtr<Object>(behindUnvisited));
    SceneHolder({used, unvisited});
    const int32_t usedIDs[] = {used->GetInstanceID(), used->GetComponentAtIndex(0).GetInstanceID(),
                               used->GetComponentAtIndex(1).GetInstanceID(), usedTexture->GetInstanceID(),
                               unvisited->GetInstanceID()};
    const int32_t unusedIDs[] = {unused->GetInstanceID(), unused->GetComponentAtIndex(0).GetInstanceID(),
                                 unused->GetComponentAtIndex(1).GetInstanceID(), unusedTexture->GetInstanceID(),
                                 behindUnvisited->GetInstanceID()};

    Collect();

    for (int32_t id : usedIDs)
        EXPECT_TRUE(Alive(id)) << id;
    for (int32_t id : unusedIDs)
        EXPECT_FALSE(Alive(id)) << id;
    // The kept prefab is not a scene object: clear it by hand.
    for (int i = 0; i < 3; ++i)
        Object::IDToPointer(usedIDs[i])->SetIsPersistent(false);
    m_SceneObjects.push_back(usedIDs[0]);
}

ReferringAsset* s_MarkedByCallback = nullptr;
void MarkFromCallback(GenericSlowGarbageCollector& collector)
{
    collector.MarkInstanceID(s_MarkedByCallback->GetInstanceID());
    collector.MarkInstanceID(0);          // nothing
    collector.MarkInstanceID(0x7FFFFFF0); // no such object
}

TEST_F(CollectUnusedAssetsTest, RootsFromCallbacksManagersAndScenes)
{
    s_MarkedByCallback = Make<ReferringAsset>();
    ReferringAsset* behindCallback = Make<ReferringAsset>();
    s_MarkedByCallback->m_References.push_back(PPtr<Object>(behindCallback));
    OnRoots(&MarkFromCallback);
    // A scene's manager, named by the scene alone (the start-up registers the scenes' callback).
    QuellinScene* scene = GetRuntimeSceneManager()->CreateScene("Assets/Collect.quellin");
    Object* renderSettings = Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
    scene->SetSceneManagerID(1, renderSettings->GetInstanceID());
    // Global managers (table indices 0-23) are roots; the per-scene slots 24-27 are not.
    ReferringAsset* manager = Make<ReferringAsset>();
    ReferringAsset* behindManager = Make<ReferringAsset>();
    manager->m_References.push_back(PPtr<Object>(behindManager));
    ReferringAsset* inSceneSlot = Make<ReferringAsset>();
    Object* const previousGlobal = GetGlobalManager(ManagerContext::kQuellinAdsManager);
    Object* const previousSceneSlot = GetGlobalManager(ManagerContext::kNavMeshSettings);
    SetManagerPtrInContext(ManagerContext::kQuellinAdsManager, manager);
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, inSceneSlot);
    const int32_t ids[] = {s_MarkedByCallback->GetInstanceID(), behindCallback->GetInstanceID(),
                           renderSettings->GetInstanceID(), manager->GetInstanceID(), behindManager->GetInstanceID()};
    const int32_t inSceneSlotID = inSceneSlot->GetInstanceID();

    Collect();

    for (int32_t id : ids)
        EXPECT_TRUE(Alive(id)) << id;
    EXPECT_FALSE(Alive(inSceneSlotID));
    SetManagerPtrInContext(ManagerContext::kQuellinAdsManager, previousGlobal);
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, previousSceneSlot);
    GetRuntimeSceneManager()->UnloadScene(scene);
    Object::Destroy(Object::IDToPointer(ids[2]));
}

int32_t s_DestroyedDuringPass = 0;
void DestroyDuringPass(GenericSlowGarbageCollector&)
{
    Object::Destroy(Object::IDToPointer(s_DestroyedDuringPass));
}

TEST_F(CollectUnusedAssetsTest, ObjectsDestroyedDuringThePassAndUnknownReferencesAreSkipped)
{
    ReferringAsset* root = Make<ReferringAsset>();
    root->SetHideFlags(32); // in the root list before the callbacks run
    ReferringAsset* behind = Make<ReferringAsset>();
    root->m_References.push_back(PPtr<Object>(behind));
    root->m_References.push_back(PPtr<Object>());
    ReferringAsset* dangling = Make<ReferringAsset>();
    dangling->m_References = {PPtr<Object>(0x7FFFFF00), PPtr<Object>(-0x7FFFFF00)}; // no such objects
    dangling->SetHideFlags(32);
    const int32_t behindID = behind->GetInstanceID();
    s_DestroyedDuringPass = root->GetInstanceID();
    OnRoots(&DestroyDuringPass);

    Collect();

    EXPECT_FALSE(Alive(s_DestroyedDuringPass));
    EXPECT_FALSE(Alive(behindID)) << "nothing visits the destroyed root";
    EXPECT_TRUE(Alive(dangling->GetInstanceID()));
    Object::Destroy(dangling);
}

std::vector<int32_t> s_LoadedDuringPass;
void LoadDuringPass(GenericSlowGarbageCollector&)
{
    s_LoadedDuringPass.push_back(Make<ReferringAsset>()->GetInstanceID());
}

TEST_F(CollectUnusedAssetsTest, AnObjectLoadedDuringThePassIsReportedAndThePassStillDeletes)
{
    s_LoadedDuringPass.clear();
    ReferringAsset* unused = Make<ReferringAsset>();
    const int32_t unusedID = unused->GetInstanceID();
    OnRoots(&LoadDuringPass);
    LogRecorder log;

    Collect();

    EXPECT_EQ(log.Count(kLogTypeError, "UnloadUnusedAssets incorrect caused some assets to load. This can easily "
                                       "cause deadlocks or crashes."),
              1u);
    EXPECT_FALSE(Alive(unusedID));
    ASSERT_EQ(s_LoadedDuringPass.size(), 1u);
    EXPECT_TRUE(Alive(s_LoadedDuringPass[0])) << "not listed at the start, so not decided";
}

std::vector<uint32_t> s_BatchSizes;
void RecordBatch(Object* const*, uint32_t slotCount)
{
    s_BatchSizes.push_back(slotCount);
}

TEST_F(CollectUnusedAssetsTest, SixHundredUnusedObjectsGoInBatchesOf256)
{
    for (int i = 0; i < 600; ++i)
        Make<ReferringAsset>();
    s_BatchSizes.clear();
    SetBatchCommitObserver(&RecordBatch);
    Collect();
    SetBatchCommitObserver(nullptr);
    EXPECT_EQ(s_BatchSizes, (std::vector<uint32_t>{256, 256, 88}));
    EXPECT_NE(s_Console.find("Unloading 600 unused Assets"), std::string::npos) << s_Console;
}

// The script side as the collector sees it, faked: what "script code reaches" is a list.
struct FakeScriptPass
{
    int begins = 0, statics = 0, ends = 0, unloads = 0;
    uint32_t capacity = 0;
    UnusedAssetReport* report = nullptr;
    void* userData = nullptr;
    std::vector<Object*> reachable;
} s_Fake;

void* FakeBegin(uint32_t capacity, UnusedAssetReport* report, void* userData)
{
    ++s_Fake.begins;
    s_Fake.capacity = capacity;
    s_Fake.report = report;
    s_Fake.userData = userData;
    return &s_Fake;
}
int32_t FakeWalkBehaviour(void*, Object*)
{
    return 0;
}
void FakeFromStatics(void* pass)
{
    ++static_cast<FakeScriptPass*>(pass)->statics;
    s_Fake.report(s_Fake.reachable.data(), uint32_t(s_Fake.reachable.size()), s_Fake.userData);
}
void FakeEnd(void*)
{
    ++s_Fake.ends;
}
void FakeUnload(Object*)
{
    ++s_Fake.unloads;
}
const UnusedAssetScriptingHooks kFakeHooks = {&FakeBegin, &FakeWalkBehaviour, &FakeFromStatics, &FakeEnd, &FakeUnload};

TEST_F(CollectUnusedAssetsTest, ScriptReachableObjectsAreRootsOnlyWhenAskedFor)
{
    s_Fake = FakeScriptPass();
    SetUnusedAssetScriptingHooks(&kFakeHooks);
    ReferringAsset* reached = Make<ReferringAsset>();
    ReferringAsset* behind = Make<ReferringAsset>();
    reached->m_References.push_back(PPtr<Object>(behind));
    ReferringAsset* notReached = Make<ReferringAsset>();
    int notAnObject[8] = {};
    s_Fake.reachable = {reached, reinterpret_cast<Object*>(notAnObject), nullptr};
    const int32_t ids[] = {reached->GetInstanceID(), behind->GetInstanceID(), notReached->GetInstanceID()};

    Collect(true);

    EXPECT_EQ(s_Fake.begins, 1);
    EXPECT_EQ(s_Fake.statics, 1);
    EXPECT_EQ(s_Fake.ends, 1);
    EXPECT_GT(s_Fake.capacity, 0u);
    EXPECT_TRUE(Alive(ids[0]));
    EXPECT_TRUE(Alive(ids[1]));
    EXPECT_FALSE(Alive(ids[2]));

    // Mode 0 never asks the script side.
    Collect(false);
    EXPECT_EQ(s_Fake.begins, 1);
    EXPECT_FALSE(Alive(ids[0]));
    EXPECT_FALSE(Alive(ids[1]));
}
} // namespace

// A finished asset request holds its objects by identifier alone: until it goes, what it holds
// survives the collection, so a script reading the request's asset later still finds it.
TEST_F(CollectUnusedAssetsTest, AFinishedAssetRequestKeepsWhatItHoldsUntilItGoes)
{
    OnRoots(&MarkAssetRequestObjects);
    ReferringAsset* asset = Make<ReferringAsset>("asset");
    ReferringAsset* held = Make<ReferringAsset>("held");
    ReferringAsset* queued = Make<ReferringAsset>("queued");
    const int32_t assetID = asset->GetInstanceID(), heldID = held->GetInstanceID(), queuedID = queued->GetInstanceID();

    auto* done = new AssetBundleRequest(0, nullptr);
    done->AddObject(assetID);
    done->AddHeldObject(heldID);
    done->SetStatus(PreloadManagerOperation::kStatusDone);
    auto* running = new AssetBundleRequest(0, nullptr); // not finished: the loading keeps its own
    running->AddObject(queuedID);

    Collect();
    EXPECT_TRUE(Alive(assetID));
    EXPECT_TRUE(Alive(heldID));
    EXPECT_FALSE(Alive(queuedID));

    done->Release();
    running->Release();
    Collect();
    EXPECT_FALSE(Alive(assetID)) << "gone with the request";
    EXPECT_FALSE(Alive(heldID));
}

TEST(AssetBundleManagerRequests, FinishedRequestsListTheirObjectsAscendingAndOnce)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<int32_t>> objects, held; // per request
        std::vector<bool> done;
        std::vector<int32_t> expected;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}, {}, {}},
        {"one running", {{8, 4}}, {{6}}, {false}, {}},
        {"one done, both lists", {{8, 4}}, {{6}}, {true}, {4, 6, 8}},
        {"shared between requests and lists",
         {{10, 2}, {2, 30}, {40}},
         {{10}, {}, {2}},
         {true, true, false},
         {2, 10, 30}},
    };
    AssetBundleManager& bundles = GetAssetBundleManager();
    for (const Case& c : cases)
    {
        std::vector<AssetBundleRequest*> requests;
        for (size_t i = 0; i < c.objects.size(); ++i)
        {
            auto* request = new AssetBundleRequest(0, nullptr);
            for (int32_t id : c.objects[i])
                request->AddObject(id);
            for (int32_t id : c.held[i])
                request->AddHeldObject(id);
            if (c.done[i])
                request->SetStatus(PreloadManagerOperation::kStatusDone);
            requests.push_back(request);
        }
        dynamic_array<int32_t> ids(kMemTempAlloc);
        ids.push_back(-1); // appended after what is there
        bundles.CollectRequestObjects(ids);
        std::vector<int32_t> expected = {-1};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), expected) << c.what;
        for (AssetBundleRequest* request : requests)
            request->Release();
        dynamic_array<int32_t> after(kMemTempAlloc);
        bundles.CollectRequestObjects(after);
        EXPECT_TRUE(after.empty()) << c.what << ": released requests leave the table";
    }
}
