#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/Tests/Manager/NavManagerTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

NavMeshProjectSettings* ResetProjectSettings()
{
    NavMeshProjectSettings* settings = Make<NavMeshProjectSettings>();
    settings->ResetToDefaults();
    return settings;
}

// Streamed project settings: a count, then (name, cost) per area.
dynamic_array<uint8_t> StoredAreas(int count, const char* firstName)
{
    NavMeshProjectSettings* source = ResetProjectSettings();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    auto word = [&bytes](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(uint8_t(v >> (8 * k)));
    };
    word(uint32_t(count));
    for (int i = 0; i < count; ++i)
    {
        const std::string name = i == 0 ? firstName : "A" + std::to_string(i);
        word(uint32_t(name.size()));
        for (char c : name)
            bytes.push_back(uint8_t(c));
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        const float cost = 10.0f + float(i);
        uint32_t bits;
        std::memcpy(&bits, &cost, 4);
        word(bits);
    }
    DestroyObject(source);
    return bytes;
}
} // namespace

TEST(NavMeshProjectSettings, ResetGivesTheAreasTheirNamesAndCosts)
{
    NavMeshProjectSettings* settings = ResetProjectSettings();
    struct Case
    {
        uint32_t index;
        float cost;
        const char* name;
    };
    const Case cases[] = {{0, 1.0f, "Walkable"}, {1, 1.0f, "Not Walkable"}, {2, 2.0f, "Jump"}, {31, 1.0f, ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(settings->GetAreaCost(c.index), c.cost) << c.index;
        EXPECT_EQ(settings->GetAreaName(c.index), c.name) << c.index;
    }
    LogRecorder log;
    EXPECT_EQ(settings->GetAreaCost(32), 0.0f);
    EXPECT_EQ(settings->GetAreaCost(0xFFFFFFFFu), 0.0f);
    EXPECT_EQ(log.Count(kLogTypeError, "Index out of bounds"), 2u);
    DestroyObject(settings);
}

TEST(NavMeshProjectSettings, ReadingTakesAtMost32AreasAndRenamesDefault)
{
    struct Case
    {
        int stored;
        const char* firstName;
        const char* expectedFirst;
        float expectedLastCost; // area 31 after the read
    };
    const Case cases[] = {
        {32, "Default", "Walkable", 41.0f},
        {40, "Sea", "Sea", 41.0f},         // the first 32 count
        {3, "Default ", "Default ", 1.0f}, // only an exact "Default"; later areas kept
    };
    for (const Case& c : cases)
    {
        NavMeshProjectSettings* settings = ResetProjectSettings();
        const dynamic_array<uint8_t> bytes = StoredAreas(c.stored, c.firstName);
        EXPECT_EQ(ReadObject<false>(*settings, bytes), bytes.size()) << c.stored;
        EXPECT_EQ(settings->GetAreaName(0), c.expectedFirst) << c.stored;
        EXPECT_EQ(settings->GetAreaCost(0), 10.0f) << c.stored;
        EXPECT_EQ(settings->GetAreaCost(31), c.expectedLastCost) << c.stored;

        // Writing always stores 32 areas.
        const dynamic_array<uint8_t> written = WriteObject(*settings);
        EXPECT_EQ(written[0], 32) << c.stored;
        DestroyObject(settings);
    }
}

namespace
{
class SceneBindingTest : public testing::Test
{
protected:
    NavMeshManager& manager = *GetNavMeshManager();
    // Instance IDs of the objects made here; the unused-asset sweep may destroy some before the fixture does.
    std::vector<int32_t> objects;

    NavMeshSettings* SettingsFor(NavMeshData* data)
    {
        NavMeshSettings* settings = Make<NavMeshSettings>();
        settings->SetNavMeshData(data);
        objects.push_back(settings->GetInstanceID());
        return settings;
    }
    NavMeshData* Square(float x0, float z0)
    {
        NavMeshData* data = NewNavMeshData(SquareInput(x0, z0, x0 + 8, z0 + 8, kTestParams));
        objects.push_back(data->GetInstanceID());
        return data;
    }
    void LoadScene(int32_t handle, Object* sceneObject, int32_t mode)
    {
        LoadedObjectLists loaded;
        loaded.Init(kMemTempAlloc);
        if (sceneObject != nullptr)
            loaded.Add(sceneObject);
        GetGlobalCallbacks().sceneLoadedAfterAwake.Invoke(handle, loaded, mode);
        loaded.Clear(true);
    }
    ~SceneBindingTest() override
    {
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, nullptr);
        for (int32_t id : objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObject(object);
        manager.Cleanup();
        while (!manager.GetSceneReferences().empty())
            manager.RemoveSceneData(manager.GetSceneReferences().back().sceneHandle);
    }
};
} // namespace

TEST_F(SceneBindingTest, SingleAndAdditiveLoadsFindTheirSettings)
{
    NavMeshData* boot = Square(0, 0);
    NavMeshData* battle = Square(40, 0);
    NavMeshData* extra = Square(80, 0);
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, SettingsFor(boot));

    struct Case
    {
        int32_t handle;
        NavMeshData* sceneData; // the settings among the scene's own objects
        int32_t mode;
        int expectedSurfaces;
    };
    const Case cases[] = {
        {1, nullptr, 0, 1}, // single load: the current settings (boot)
        {2, battle, 1, 2},  // additive: the scene's own
        {3, extra, 5, 3},   // additive, asynchronous
        {4, nullptr, 1, 3}, // additive scene without settings: nothing
        {5, battle, 0, 3},  // single: the current settings again (already loaded)
    };
    for (const Case& c : cases)
    {
        LoadScene(c.handle, c.sceneData != nullptr ? SettingsFor(c.sceneData) : nullptr, c.mode);
        EXPECT_EQ(manager.GetSurfaceCount(), c.expectedSurfaces) << c.handle;
    }
    GetGlobalCallbacks().sceneUnloaded.Invoke(2);
    EXPECT_EQ(manager.GetSurfaceCount(), 2);
    GetGlobalCallbacks().sceneUnloaded.Invoke(1);
    EXPECT_EQ(manager.GetSurfaceCount(), 2); // scene 5 still names boot
    GetGlobalCallbacks().sceneUnloaded.Invoke(5);
    GetGlobalCallbacks().sceneUnloaded.Invoke(3);
    EXPECT_EQ(manager.GetSurfaceCount(), 0);
    EXPECT_EQ(manager.GetInternalNavMesh(), nullptr);
}

TEST_F(SceneBindingTest, SettingsNamingNothingLoadNothing)
{
    LogRecorder log;
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, SettingsFor(nullptr));
    LoadScene(1, nullptr, 0);
    NavMeshSettings* dangling = SettingsFor(nullptr);
    NavMeshData* gone = Square(0, 0);
    dangling->SetNavMeshData(gone);
    DestroyObject(gone);
    EXPECT_FALSE(dangling->HoldsNavMeshData());
    LoadScene(2, dangling, 1);
    EXPECT_EQ(manager.GetSurfaceCount(), 0);
    EXPECT_TRUE(manager.GetSceneReferences().empty());
    EXPECT_EQ(log.Count(""), 0u);
}

TEST_F(SceneBindingTest, TheUnusedAssetSweepKeepsLoadedData)
{
    NavMeshData* loaded = NewNavMeshData(SquareInput(0, 0, 8, 8, kTestParams));
    NavMeshData* unused = NewNavMeshData(SquareInput(0, 0, 8, 8, kTestParams));
    const int32_t loadedID = loaded->GetInstanceID();
    const int32_t unusedID = unused->GetInstanceID();
    LoadScene(7, SettingsFor(loaded), 1);
    ASSERT_EQ(manager.GetSurfaceCount(), 1);
    CollectUnusedAssets(false);
    FlushBatchDeleteObjects();
    EXPECT_NE(Object::IDToPointer(loadedID), nullptr);
    EXPECT_EQ(Object::IDToPointer(unusedID), nullptr);
    EXPECT_EQ(manager.GetSurfaceCount(), 1);
    DestroyObject(loaded);
    EXPECT_EQ(manager.GetSurfaceCount(), 0);
    EXPECT_TRUE(manager.GetSceneReferences().empty());
}
