#include "Runtime/Assets/Loading/UnloadUnusedAssetsOperation.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/LoadResourceOperation.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/Assets/Tests/AssetsTestClasses.h"
#include "Runtime/Assets/Tests/AssetsTestFiles.h"
#include "Runtime/Assets/Tests/CollectionTestClasses.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
using namespace assets_test;

std::mutex s_ConsoleLock;
std::string s_Console;

bool CaptureConsole(LogType, const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    std::lock_guard<std::mutex> guard(s_ConsoleLock);
    s_Console += buffer;
    return false;
}

std::atomic<int> s_Collections{0};
void CountCollection(GenericSlowGarbageCollector&)
{
    s_Collections.fetch_add(1);
}

// Performed behind the unload: it must see the collection already run.
class ProbeOperation : public PreloadManagerOperation
{
public:
    void Perform() override { collectionsSeen = s_Collections.load(); }
    int collectionsSeen = -1;
};

class ResourceLoadTest : public AssetFileTest
{
protected:
    void SetUp() override
    {
        AssetFileTest::SetUp();
        DestroyPreloadManager();
        previousResources = GetGlobalManager(ManagerContext::kResourceManager);
        s_Collections = 0;
        GetGlobalCallbacks().collectUnusedAssetRoots.Register(&CountCollection);
        std::lock_guard<std::mutex> guard(s_ConsoleLock);
        s_Console.clear();
        SetPrintfRedirect(&CaptureConsole);
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        SetPrintfRedirect(nullptr);
        GetGlobalCallbacks().collectUnusedAssetRoots.Unregister(&CountCollection);
        if (resources != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kResourceManager, previousResources);
            Object::Destroy(resources);
        }
        AssetFileTest::TearDown();
    }

    // "ships/hull" -> hull (depends on paint), "ships/sail" -> sail; "other" (not a resource).
    void PrepareResources(const std::string& file = "resources.assets")
    {
        if (resources != nullptr)
            Object::Destroy(resources);
        ids.clear();
        const std::string path = Write(file, {{1, 21, NamedBytes("hull")},
                                              {2, 21, NamedBytes("paint")},
                                              {3, 21, NamedBytes("sail")},
                                              {4, 21, NamedBytes("other")}});
        for (int64_t local = 1; local <= 4; ++local)
            ids.push_back(ID(path, local));
        resources = static_cast<ResourceManager*>(
            Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        resources->AddResource("ships/hull", ids[0]);
        resources->AddResource("ships/sail", ids[2]);
        resources->SetDependencies(ids[0], {ids[1]});
        SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    }
    std::vector<bool> Loaded() const
    {
        std::vector<bool> loaded;
        for (int32_t id : ids)
            loaded.push_back(Object::IDToPointer(id) != nullptr);
        return loaded;
    }
    std::string Console()
    {
        std::lock_guard<std::mutex> guard(s_ConsoleLock);
        return s_Console;
    }

    Object* previousResources = nullptr;
    ResourceManager* resources = nullptr;
    std::vector<int32_t> ids;
};

TEST_F(ResourceLoadTest, APathThatMatchesNothingIsDoneAtOnceAndNeverQueued)
{
    for (bool withManager : {false, true})
    {
        if (withManager)
            PrepareResources();
        LoadResourceOperation* load = Resources::LoadAsync("ships/mast");
        EXPECT_TRUE(load->IsDone());
        EXPECT_FLOAT_EQ(load->GetProgress(), 1.0f);
        EXPECT_EQ(load->GetReferenceCount(), 1) << "the queue never took it";
        load->Release();
    }
}

TEST_F(ResourceLoadTest, LoadsTheMatchingEntriesWithTheirDependenciesOnThePreloadThread)
{
    const struct
    {
        const char* path;
        std::vector<bool> loaded; // hull, paint, sail, other
    } cases[] = {
        {"Ships/Hull", {true, true, false, false}},
        {"ships/sail", {false, false, true, false}},
        {"", {true, true, true, false}},
    };
    int file = 0;
    for (const auto& entry : cases)
    {
        // Destroyed objects leave their file: each case reads a file of its own.
        PrepareResources("resources" + std::to_string(++file) + ".assets");
        LoadResourceOperation* load = Resources::LoadAsync(entry.path);
        EXPECT_FALSE(load->IsDone());
        GetPreloadManager().WaitForAllOperations();
        EXPECT_TRUE(load->IsDone());
        EXPECT_FLOAT_EQ(load->GetProgress(), 1.0f);
        EXPECT_EQ(Loaded(), entry.loaded) << '"' << entry.path << '"';
        load->Release();
    }
}

TEST_F(ResourceLoadTest, TheUnloadClosesUnusedFilesThenHoldsThePreloadThreadUntilCollected)
{
    Object* unused = Object::Produce(TypeOf<ReferringAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t unusedID = unused->GetInstanceID();

    UnloadUnusedAssetsOperation* unload = Resources::UnloadUnusedAssets(1);
    ProbeOperation* probe = new ProbeOperation();
    GetPreloadManager().AddToQueue(probe);
    EXPECT_EQ(unload->GetMode(), 1);
    EXPECT_FALSE(unload->GetAllowParallelExecution());
    GetPreloadManager().WaitForAllOperations();
    FlushBatchDeleteObjects();

    EXPECT_TRUE(unload->IsDone());
    EXPECT_FLOAT_EQ(unload->GetProgress(), 1.0f);
    EXPECT_EQ(s_Collections.load(), 1);
    EXPECT_EQ(probe->collectionsSeen, 1) << "the preload thread went on before the main thread collected";
    EXPECT_EQ(Object::IDToPointer(unusedID), nullptr);
    const std::string console = Console();
    const size_t files = console.find("Unloading ");
    const size_t files2 = console.find(" Unused Serialized files (Serialized files now loaded: ");
    const size_t assets = console.find(" unused Assets to reduce memory usage. Loaded Objects now: ");
    EXPECT_EQ(files, 0u) << console;
    EXPECT_NE(files2, std::string::npos) << console;
    EXPECT_LT(files2, assets) << "files are closed before the collection";
    unload->Release();
    probe->Release();
}
} // namespace
