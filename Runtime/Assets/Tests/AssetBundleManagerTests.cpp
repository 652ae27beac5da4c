// The bundle registry: scene and name tables with their replacement rules, scene resolution,
// mount folders, preload ranges and the load order, and its lock under a registering writer.

#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Tests/AssetsTestClasses.h"
#include "Runtime/Assets/Tests/AssetsTestFiles.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace assets_test;

class AssetBundleManagerTest : public AssetFileTest
{
protected:
    // Every bundle reads an open archive whose first node is "CAB-0123", unless it is named
    // "closed" (its reader is not open) or "unread" (it has no reader).
    void SetUp() override
    {
        AssetFileTest::SetUp();
        const std::string path = (folder / "bundle.archive").string();
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Open(path.c_str(), true));
        ASSERT_TRUE(writer.BeginBlock(false, 0, 0, 1024));
        ASSERT_TRUE(writer.Write("cab", 3));
        ASSERT_TRUE(writer.AddNode("CAB-0123", 4, 0, 3));
        ASSERT_TRUE(writer.Finish(nullptr));
        openReader = NewArchiveStorageReader();
        closedReader = NewArchiveStorageReader();
        ASSERT_EQ(openReader->ReadHeader(path.c_str()), 0);
        ASSERT_EQ(closedReader->ReadHeader(path.c_str()), 0);
        closedReader->Close();
    }
    void TearDown() override
    {
        openReader->Close();
        openReader->Release(kMemFile);
        closedReader->Release(kMemFile);
        for (AssetBundle* bundle : made)
        {
            manager.UnregisterAssetBundle(bundle);
            Object::Destroy(bundle);
        }
        AssetFileTest::TearDown();
    }

    AssetBundle* Bundle(const char* objectName, const char* bundleName, std::vector<std::string> scenes = {})
    {
        AssetBundle* bundle =
            static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
        bundle->SetName(objectName);
        if (std::string(objectName) != "unread")
        {
            bundle->m_ArchiveStorage = std::string(objectName) == "closed" ? closedReader : openReader;
            bundle->m_ArchiveStorage->AddRef();
        }
        bundle->m_AssetBundleName = bundleName;
        bundle->m_IsStreamedSceneAssetBundle = !scenes.empty();
        for (const std::string& scene : scenes)
            bundle->m_Container.emplace(scene, AssetInfo());
        made.push_back(bundle);
        return bundle;
    }
    // An asset of the bundle whose preload range is [index, index + size) of the table.
    static void AddAsset(AssetBundle* bundle, int32_t asset, int32_t index, int32_t size)
    {
        AssetInfo info;
        info.preloadIndex = index;
        info.preloadSize = size;
        info.asset = PPtr<Object>(asset);
        auto entry = bundle->m_Container.emplace("asset" + std::to_string(asset), info);
        bundle->m_AssetIndex[asset] = &entry->second;
    }

    AssetBundleManager manager;
    std::vector<AssetBundle*> made;
    ArchiveStorageReader* openReader = nullptr;
    ArchiveStorageReader* closedReader = nullptr;
};

TEST_F(AssetBundleManagerTest, TheFirstBundleKeepsADuplicateScenePath)
{
    AssetBundle* first = Bundle("first", "", {"Assets/Scenes/A.quellin", "Assets/Scenes/B.quellin"});
    AssetBundle* second = Bundle("second", "", {"Assets/Scenes/A.quellin"});
    manager.RegisterAssetBundle(first);
    LogRecorder log;
    manager.RegisterAssetBundle(second);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Scene 'Assets/Scenes/A.quellin' from AssetBundle 'second' is "
                                                        "already registered with another AssetBundle 'first'."}));
    EXPECT_EQ(log.Count(kLogTypeWarning, ""), 1u);
    EXPECT_EQ(manager.FindBundleForScenePath("Assets/Scenes/A.quellin"), first);

    EngineString path;
    EngineString load;
    manager.UnregisterAssetBundle(second);
    EXPECT_EQ(manager.FindBundleForScenePath("Assets/Scenes/A.quellin"), first);
    EXPECT_TRUE(manager.ResolveScene("A", path, load));
    manager.UnregisterAssetBundle(first);
    EXPECT_EQ(manager.FindBundleForScenePath("Assets/Scenes/A.quellin"), nullptr);
    EXPECT_FALSE(manager.ResolveScene("A", path, load));
    EXPECT_FALSE(manager.ResolveScene("B", path, load));
}

TEST_F(AssetBundleManagerTest, ALaterBundleOfTheSameNameTakesTheNameAndEitherUnregisteringRemovesIt)
{
    for (int unregisterFirst = 0; unregisterFirst < 2; ++unregisterFirst)
    {
        AssetBundle* earlier = Bundle("earlier", "shared/textures");
        AssetBundle* later = Bundle("later", "shared/textures");
        manager.RegisterAssetBundle(earlier);
        manager.RegisterAssetBundle(later);
        EXPECT_EQ(manager.FindBundleByName("shared/textures"), later);
        EXPECT_EQ(manager.FindBundleByName("Shared/Textures"), nullptr);
        manager.UnregisterAssetBundle(unregisterFirst ? earlier : later);
        EXPECT_EQ(manager.FindBundleByName("shared/textures"), nullptr);
        manager.UnregisterAssetBundle(unregisterFirst ? later : earlier);
    }
}

TEST_F(AssetBundleManagerTest, ScenesResolveByNamePartialPathOrExactPath)
{
    manager.RegisterAssetBundle(Bundle("scenes", "", {"Assets/Scenes/A.quellin"}));
    struct Case
    {
        const char* text;
        bool found;
        const char* loadPath;
    };
    const Case cases[] = {
        {"a", true, "archive:/CAB-0123/BuildPlayer-a"},
        {"A", true, "archive:/CAB-0123/BuildPlayer-A"},
        {"Scenes/A", true, "archive:/CAB-0123/BuildPlayer-A"},
        {"Assets/Scenes/A.quellin", true, "archive:/CAB-0123/BuildPlayer-A"},
        {"assets/Scenes/A.quellin", false, ""},
        {"Scenes/a", false, ""},
        {"B", false, ""},
    };
    for (const Case& c : cases)
    {
        EngineString path;
        EngineString load;
        EXPECT_EQ(manager.ResolveScene(c.text, path, load), c.found) << c.text;
        if (c.found)
        {
            EXPECT_EQ(std::string(path.c_str()), "Assets/Scenes/A.quellin") << c.text;
            EXPECT_EQ(std::string(load.c_str()), c.loadPath) << c.text;
        }
    }
    // A bundle whose archive is not open provides no scene.
    manager.RegisterAssetBundle(Bundle("closed", "", {"Assets/Scenes/C.quellin"}));
    EngineString path;
    EngineString load;
    EXPECT_FALSE(manager.ResolveScene("C", path, load));
    // Nor does one without a reader.
    manager.RegisterAssetBundle(Bundle("unread", "", {"Assets/Scenes/D.quellin"}));
    EXPECT_FALSE(manager.ResolveScene("D", path, load));
}

TEST_F(AssetBundleManagerTest, MountFoldersFollowTheFirstNodeName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CAB-0123", "archive:/CAB-0123/"},
        {"CustomAssetBundle-9", "archive:/CustomAssetBundle-9/"},
        {"BuildPlayer-Level1.sharedAssets", "archive:/BuildPlayer-Level1/"},
        {"BuildPlayer-Level1", "archive:/BuildPlayer-Level1/"},
        {"cab-0123", "archive:/"},
        {"Level1", "archive:/"},
        {"", "archive:/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(AssetBundle::GetCABName(c.first).c_str()), c.second) << c.first;
}

TEST_F(AssetBundleManagerTest, PreloadRangesOutsideTheTableAreRefused)
{
    AssetBundle* bundle = Bundle("b", "b");
    for (int32_t id : {100, 102, 104})
        bundle->m_PreloadTable.push_back(PPtr<Object>(id));
    const struct
    {
        int32_t index;
        int32_t size;
        std::vector<int32_t> expected;
        bool ok;
    } cases[] = {
        {0, 3, {100, 102, 104}, true},
        {1, 2, {102, 104}, true},
        {3, 0, {}, true},
        {2, 2, {}, false},
        {-1, 2, {}, false},
        {0, -1, {}, false},
        {4, 0, {}, false},
        {1, 0x7fffffff, {}, false},
    };
    int32_t asset = 500;
    for (const auto& c : cases)
    {
        AddAsset(bundle, asset, c.index, c.size);
        dynamic_array<int32_t> out(kMemTempAlloc);
        out.push_back(7);
        EXPECT_EQ(bundle->GetPreloadObjects(asset, out), c.ok) << c.index << " " << c.size;
        std::vector<int32_t> appended(out.begin() + 1, out.end());
        EXPECT_EQ(appended, c.expected) << c.index << " " << c.size;
        asset += 2;
    }
    dynamic_array<int32_t> out(kMemTempAlloc);
    EXPECT_FALSE(bundle->GetPreloadObjects(9999, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(AssetBundleManagerTest, LoadOrderPutsScriptsFirstThenFileByFileInIdentifierOrder)
{
    const int32_t kScript = 115;
    const int32_t kMaterialClass = 21;
    const std::string a = Write(
        "order_a.assets",
        {{9, kMaterialClass, NamedBytes("m9")}, {2, kMaterialClass, NamedBytes("m2")}, {7, kScript, NamedBytes("s7")}});
    const std::string b =
        Write("order_b.assets", {{1, kMaterialClass, NamedBytes("n1")}, {3, kScript, NamedBytes("s3")}});
    const int32_t a9 = ID(a, 9), a2 = ID(a, 2), a7 = ID(a, 7), b1 = ID(b, 1), b3 = ID(b, 3);
    const int32_t unknown = 123456;

    dynamic_array<int32_t> list(kMemTempAlloc);
    for (int32_t id : {b1, a9, unknown, b3, a7, a2})
        list.push_back(id);
    dynamic_array<int32_t> scripts(list);
    manager.CollectLoadOrder(nullptr, {}, 1, scripts);
    EXPECT_EQ(std::vector<int32_t>(scripts.begin(), scripts.end()), (std::vector<int32_t>{a7, b3}));
    manager.CollectLoadOrder(nullptr, {}, 0, list);
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{a7, b3, unknown, a2, a9, b1}));

    // Through a dependency: an asset not in memory brings its preload objects, found in the
    // first named bundle that has the asset; a missing dependency is skipped.
    AssetBundle* deps = Bundle("deps", "deps");
    deps->m_PreloadTable.push_back(PPtr<Object>(b1));
    deps->m_PreloadTable.push_back(PPtr<Object>(b3));
    AddAsset(deps, a9, 0, 2);
    manager.RegisterAssetBundle(deps);
    dynamic_array<int32_t> one(kMemTempAlloc);
    one.push_back(a9);
    manager.CollectLoadOrder(nullptr, {EngineString("missing"), EngineString("deps")}, 0, one);
    EXPECT_EQ(std::vector<int32_t>(one.begin(), one.end()), (std::vector<int32_t>{b3, a9, b1}));
}

TEST_F(AssetBundleManagerTest, CollectingWhileABundleRegistersDoesNotDeadlock)
{
    AssetBundle* deps = Bundle("deps", "deps");
    for (int32_t id = 1000; id < 1064; id += 2)
        deps->m_PreloadTable.push_back(PPtr<Object>(id));
    for (int32_t asset = 2000; asset < 2064; asset += 2)
        AddAsset(deps, asset, 0, 32);
    manager.RegisterAssetBundle(deps);
    AssetBundle* churn = Bundle("churn", "churn");

    // The collector holds the shared side for its whole walk while the writer keeps asking for
    // the exclusive side; a second shared hold inside the walk would wait behind the writer for ever.
    std::atomic<bool> stop{false};
    auto collector = std::async(std::launch::async, [&] {
        int rounds = 0;
        while (!stop.load())
        {
            dynamic_array<int32_t> list(kMemTempAlloc);
            for (int32_t asset = 2000; asset < 2064; asset += 2)
                list.push_back(asset);
            manager.CollectLoadOrder(nullptr, {EngineString("churn"), EngineString("deps")}, 0, list);
            ++rounds;
        }
        return rounds;
    });
    auto writer = std::async(std::launch::async, [&] {
        int rounds = 0;
        while (!stop.load())
        {
            manager.RegisterAssetBundle(churn);
            manager.UnregisterAssetBundle(churn);
            ++rounds;
        }
        return rounds;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.store(true);
    const bool collectorDone = collector.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    const bool writerDone = writer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!collectorDone || !writerDone)
    {
        ADD_FAILURE() << "the collector and the registering writer deadlocked";
        std::abort(); // the threads cannot be joined
    }
    EXPECT_GT(collector.get(), 0);
    EXPECT_GT(writer.get(), 0);
}

TEST_F(AssetBundleManagerTest, ABundleSceneResolvesToItsStreamFileWithoutABuildIndex)
{
    AssetBundle* bundle = Bundle("scenes", "", {"Assets/Scenes/Harbour.quellin"});
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    SceneInfo info;
    // Not a scene of the build, and the bundle's file is not open yet.
    EXPECT_FALSE(ResolveScene("Harbour", -1, info));

    const std::string file = Write("bundle_scene", {{1, 21, NamedBytes("m")}});
    const char* loadPath = "archive:/CAB-0123/BuildPlayer-Harbour";
    ASSERT_TRUE(GetPathNamePersistentManager()->LoadExternalStream(loadPath, file.c_str(), 0));
    EXPECT_TRUE(ResolveScene("Harbour", -1, info));
    EXPECT_EQ(std::string(info.path.c_str()), "Assets/Scenes/Harbour.quellin");
    EXPECT_EQ(std::string(info.levelFile.c_str()), loadPath);
    EXPECT_EQ(std::string(info.sharedAssetsPath.c_str()), std::string(loadPath) + ".sharedAssets");
    EXPECT_EQ(info.buildIndex, -1);
    GetPathNamePersistentManager()->UnloadStream(loadPath, true);
    GetAssetBundleManager().UnregisterAssetBundle(bundle);
}
} // namespace
