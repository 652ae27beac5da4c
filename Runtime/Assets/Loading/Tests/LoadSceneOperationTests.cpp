// Scene loading end to end over writer-made files: the start-up load of the first scene, single
// and additive loads, held activation, the refusals and damaged input.

#include "Runtime/Assets/Loading/LoadSceneOperation.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Tests/AssetsTestClasses.h"
#include "Runtime/Assets/Tests/AssetsTestFiles.h"
#include "Runtime/Assets/Tests/SceneTestClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace assets_test;

const int32_t kGameObjectClass = 1;
const int32_t kTransformClass = 4;
const int32_t kMaterialClass = 21;
const int32_t kPreloadDataClass = 150;
const int32_t kBuildSettingsClass = 141;
const int32_t kRenderSettingsClass = 104;
const int32_t kLevelProbeClass = 9301;

// A game object of a scene file; parent is an index into the same list (-1: a root).
struct Node
{
    std::string name;
    int parent = -1;
    bool probe = false;
    bool active = true;
};

// Local identifiers of node i's game object (part 0), transform (1) and probe (2): small and
// contiguous, or scattered over the whole 64-bit range as hashed identifiers are.
bool s_ScatteredPathIDs = false;
int64_t PathID(size_t i, int part)
{
    const uint64_t n = 3 * static_cast<uint64_t>(i) + static_cast<uint64_t>(part);
    if (!s_ScatteredPathIDs)
        return 10 + static_cast<int64_t>(n);
    const uint64_t scattered = (n + 1) * 0x9e3779b97f4a7c15ull;
    return static_cast<int64_t>(scattered >> 1) | 1; // positive, never 0
}
int64_t GameObjectPathID(size_t i)
{
    return PathID(i, 0);
}
int64_t TransformPathID(size_t i)
{
    return PathID(i, 1);
}
int64_t ProbePathID(size_t i)
{
    return PathID(i, 2);
}

// Game objects with their transforms (and probes) as the binary transfer stores them.
std::vector<StoredObject> SceneObjects(const std::vector<Node>& nodes)
{
    std::vector<StoredObject> objects;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const Node& node = nodes[i];
        StoredBytes gameObject;
        gameObject.I32(node.probe ? 2 : 1).Ref(0, TransformPathID(i));
        if (node.probe)
            gameObject.Ref(0, ProbePathID(i));
        gameObject.I32(0).Str(node.name);
        const uint16_t tag = 0;
        const uint8_t active = node.active ? 1 : 0;
        gameObject.Raw(&tag, 2).Raw(&active, 1);
        objects.push_back({GameObjectPathID(i), kGameObjectClass, gameObject.bytes});

        StoredBytes transform;
        transform.Ref(0, GameObjectPathID(i));
        for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
            transform.F32(value);
        std::vector<size_t> children;
        for (size_t j = 0; j < nodes.size(); ++j)
            if (nodes[j].parent == static_cast<int>(i))
                children.push_back(j);
        transform.I32(static_cast<int32_t>(children.size()));
        for (size_t child : children)
            transform.Ref(0, TransformPathID(child));
        transform.Ref(0, node.parent >= 0 ? TransformPathID(static_cast<size_t>(node.parent)) : 0);
        objects.push_back({TransformPathID(i), kTransformClass, transform.bytes});

        if (node.probe)
            objects.push_back({ProbePathID(i), kLevelProbeClass, StoredBytes().Ref(0, GameObjectPathID(i)).bytes});
    }
    return objects;
}

// Every game object of that name.
std::vector<GameObject*> FindNamed(const std::string& name)
{
    dynamic_array<Object*> all(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), all, true);
    std::vector<GameObject*> found;
    for (Object* object : all)
        if (name == object->GetName())
            found.push_back(static_cast<GameObject*>(object));
    return found;
}

Transform* TransformOf(GameObject* gameObject)
{
    return static_cast<Transform*>(gameObject->QueryComponentByType(TypeOf<Transform>()));
}

struct HookCounts
{
    int unloads = 0;
    int keyboard = 0;
    int audio = 0;
    int reset = 0;
    int time = 0;
};
HookCounts s_Hooks;
const SceneLoadHooks kHooks = {[] { ++s_Hooks.unloads; }, [] { ++s_Hooks.keyboard; }, [] { ++s_Hooks.audio; },
                               [] { ++s_Hooks.reset; }, [] { ++s_Hooks.time; }};

// What the scene-loaded callbacks saw: (phase, handle, mode, whether "Root" was awake).
std::vector<std::string> s_Phases;
void RecordPhase(const char* phase, int32_t handle, int32_t mode)
{
    const std::vector<GameObject*> roots = FindNamed("Root");
    const bool awake = !roots.empty() && TransformOf(roots.back())->GetHierarchy() != nullptr;
    s_Phases.push_back(std::string(phase) + " " + std::to_string(handle) + " mode " + std::to_string(mode) +
                       (awake ? " awake" : " asleep"));
}
void BeforeAwake(int32_t handle, LoadedObjectLists&, int32_t mode)
{
    RecordPhase("before", handle, mode);
}
void AfterAwake(int32_t handle, LoadedObjectLists&, int32_t mode)
{
    RecordPhase("after", handle, mode);
}

class SceneLoadTest : public AssetFileTest
{
protected:
    void SetUp() override
    {
        AssetFileTest::SetUp();
        EnableLevelProbeMessages();
        DestroyPreloadManager();
        RuntimeSceneManager::Cleanup();
        RuntimeSceneManager::Initialize();
        s_Hooks = HookCounts();
        s_ScatteredPathIDs = false;
        s_Phases.clear();
        LevelProbe::received.clear();
        ResetAwakes();
        SetSceneLoadHooks(&kHooks);
        GetGlobalCallbacks().sceneLoadedBeforeAwake.Register(&BeforeAwake);
        GetGlobalCallbacks().sceneLoadedAfterAwake.Register(&AfterAwake);

        previousBuild = GetGlobalManager(ManagerContext::kBuildSettings);
        build = static_cast<BuildSettings*>(
            Object::Produce(TypeOf<BuildSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        build->m_Scenes = {EngineString("Assets/Scenes/First.quellin"), EngineString("Assets/Scenes/Second.quellin")};
        build->AwakeAfterLoad(kAwakeFromLoadDefault);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, build);
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        GetGlobalCallbacks().sceneLoadedBeforeAwake.Unregister(&BeforeAwake);
        GetGlobalCallbacks().sceneLoadedAfterAwake.Unregister(&AfterAwake);
        SetSceneLoadHooks(nullptr);
        // Whatever the scenes left: game objects, then the scenes and their managers.
        dynamic_array<Object*> gameObjects(kMemTempAlloc);
        FindObjectsOfType(TypeOf<GameObject>(), gameObjects, false);
        dynamic_array<int32_t> ids(kMemTempAlloc);
        for (Object* object : gameObjects)
            ids.push_back(object->GetInstanceID());
        for (int32_t id : ids)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object, true);
        RuntimeSceneManager::Cleanup();
        RuntimeSceneManager::Initialize();
        // Materials stored in a level file get fresh identifiers, so no file lists them.
        for (const char* type :
             {"Material", "OcclusionCullingSettings", "RenderSettings", "LightmapSettings", "NavMeshSettings"})
        {
            dynamic_array<Object*> managers(kMemTempAlloc);
            FindObjectsOfType(TypeManager::Get().ClassNameToRTTI(type, false), managers, false);
            for (Object* manager : managers)
                Object::Destroy(manager);
        }
        for (int index = 24; index < 28; ++index)
            SetManagerPtrInContext(index, nullptr);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, previousBuild);
        Object::Destroy(build);
        for (const std::string& path : remapped)
        {
            // What the loads left of this file (preload data, shared assets) goes with it.
            PathNamePersistentManager& persistent = *GetPathNamePersistentManager();
            dynamic_array<int64_t> localIDs(kMemTempAlloc);
            persistent.ListObjectsInFile(path.c_str(), localIDs);
            for (int64_t localID : localIDs)
            {
                const int32_t id = persistent.InstanceIDForPathAndLocalID(path.c_str(), localID);
                if (Object* object = id != 0 ? Object::IDToPointer(id) : nullptr)
                    Object::Destroy(object);
            }
            persistent.UnloadStream(path.c_str(), true);
            GetPathNamePersistentManager()->RemoveFileMappings(path.c_str());
            GetPathNamePersistentManager()->SetPathRemap(path, "");
        }
        AssetFileTest::TearDown();
    }

    // Writes the file and lets the persistent manager find it under its player name.
    std::string WriteAs(const std::string& name, const std::vector<StoredObject>& objects)
    {
        const std::string path = Write(name, objects);
        GetPathNamePersistentManager()->SetPathRemap(name, path);
        remapped.push_back(name);
        return path;
    }
    // sharedassetsN.assets: preload data naming a material, and the material.
    int32_t WriteSharedAssets(int index, const std::string& materialName)
    {
        const std::string name = "sharedassets" + std::to_string(index) + ".assets";
        StoredBytes preload;
        preload.Str("").I32(1).Ref(0, 2).I32(0);
        WriteAs(name, {{1, kPreloadDataClass, preload.bytes}, {2, kMaterialClass, NamedBytes(materialName)}});
        return GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(name.c_str(), 2);
    }
    void WriteLevel(int index, const std::vector<Node>& nodes, std::vector<StoredObject> extra = {})
    {
        std::vector<StoredObject> objects = SceneObjects(nodes);
        objects.insert(objects.end(), extra.begin(), extra.end());
        WriteAs("level" + std::to_string(index), objects);
    }
    // The first scene as the player starts it.
    QuellinScene* StartUp() { return LoadFirstScene(); }
    // Frames of the player loop until the operation is done (at most `frames`).
    static void RunFrames(int frames, AsyncOperation* until = nullptr)
    {
        for (int i = 0; i < frames && (until == nullptr || !until->IsDone()); ++i)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.001);
        }
    }

    BuildSettings* build = nullptr;
    Object* previousBuild = nullptr;
    std::vector<std::string> remapped;
};

TEST_F(SceneLoadTest, StartUpLoadsTheFirstSceneAwakeActiveAndWithItsManagers)
{
    const int32_t material = WriteSharedAssets(0, "Shared");
    WriteLevel(
        0, {{"Root", -1, true}, {"Child", 0}},
        {{2, kRenderSettingsClass, {}}, {3, kBuildSettingsClass, {}}, {4, kMaterialClass, NamedBytes("Inside")}});

    LogRecorder log;
    QuellinScene* scene = StartUp();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << (log.lines.empty() ? "" : log.lines[0].message);

    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    EXPECT_EQ(scene->GetState(), QuellinScene::kLoaded);
    EXPECT_EQ(scenes->GetActiveScene(), scene);
    EXPECT_EQ(scenes->GetScenes().size(), 1u); // the empty first scene was replaced
    EXPECT_STREQ(scene->GetPath(), "Assets/Scenes/First.quellin");
    EXPECT_EQ(scene->GetBuildIndex(), 0);

    // Registered, awake, in their hierarchy, roots in the scene.
    const std::vector<GameObject*> roots = FindNamed("Root");
    const std::vector<GameObject*> children = FindNamed("Child");
    ASSERT_EQ(roots.size(), 1u);
    ASSERT_EQ(children.size(), 1u);
    Transform* root = TransformOf(roots[0]);
    EXPECT_NE(root->GetHierarchy(), nullptr);
    EXPECT_EQ(TransformOf(children[0])->GetParent(), root);
    EXPECT_EQ(root->GetScene(), scene);
    EXPECT_EQ(scene->GetRootCount(), 1);
    // The assets: the preload data's material and the material stored in the scene file.
    EXPECT_EQ(AwakeCount(material), 1);
    EXPECT_EQ(FindNamed("Inside").size(), 0u); // not a game object
    int inside = 0;
    for (int32_t id : AwakeOrder())
        inside += std::string(Object::IDToPointer(id) ? Object::IDToPointer(id)->GetName() : "") == "Inside";
    EXPECT_EQ(inside, 1);

    // The scene's render settings came from the file and are current; the others were made.
    Object* render = GetGlobalManager(ManagerContext::kRenderSettings);
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->GetInstanceID(), scene->GetSceneManagerID(1));
    EXPECT_STREQ(render->GetClassName(), "RenderSettings");
    Object* lightmaps = GetGlobalManager(ManagerContext::kLightmapSettings);
    ASSERT_NE(lightmaps, nullptr);
    EXPECT_STREQ(lightmaps->GetName(), "LightmapSettings");
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_NE(QuellinScene::GetSceneSetting(scene, 24 + slot), nullptr);

    // The build settings in the scene file were never loaded: ours is still the only one.
    dynamic_array<Object*> builds(kMemTempAlloc);
    FindObjectsOfType(TypeOf<BuildSettings>(), builds, false);
    EXPECT_EQ(builds.size(), 1u);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kBuildSettings), build);

    const std::string handle = std::to_string(scene->GetHandle());
    EXPECT_EQ(s_Phases,
              (std::vector<std::string>{"before " + handle + " mode 2 asleep", "after " + handle + " mode 2 awake"}));
    EXPECT_TRUE(LevelProbe::received.empty());
    EXPECT_EQ(s_Hooks.unloads, 0);
    EXPECT_EQ(s_Hooks.reset, 1);
    EXPECT_EQ(s_Hooks.time, 1);
}

TEST_F(SceneLoadTest, SingleLoadKeepsWhatIsMarkedAndReplacesEverythingElse)
{
    WriteSharedAssets(0, "Shared0");
    WriteSharedAssets(1, "Shared1");
    WriteLevel(
        0, {{"Root", -1, true}, {"Child", 0}, {"Doomed", -1, true}, {"Flagged", -1}, {"Inactive", -1, true, false}});
    WriteLevel(1, {{"Arrival", -1, true}});
    QuellinScene* first = StartUp();
    ASSERT_NE(first, nullptr);

    GameObject* root = FindNamed("Root")[0];
    GameObject* child = FindNamed("Child")[0];
    GameObject* flagged = FindNamed("Flagged")[0];
    const int32_t doomed = FindNamed("Doomed")[0]->GetInstanceID();
    const int32_t inactive = FindNamed("Inactive")[0]->GetInstanceID();
    flagged->SetHideFlags(flagged->GetHideFlags() | 4u);
    EXPECT_TRUE(DontDestroyOnLoad(TransformOf(root)));
    EXPECT_TRUE(DontDestroyOnLoad(flagged));
    const int32_t rootProbe = root->GetComponentAtIndex(1).GetInstanceID();

    testing::internal::CaptureStdout();
    LoadSceneOperation* load = LoadSceneAsyncNameIndexInternal("Second", -1, false, false);
    ASSERT_NE(load, nullptr);
    GetPreloadManager().WaitForAllOperations();
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(load->IsDone());
    load->Release();

    EXPECT_NE(console.find("UnloadTime: "), std::string::npos);
    EXPECT_NE(console.find(" ms\n"), std::string::npos);
    // The marked root and what it owns survive; hide flag 4 only stays where it was before.
    ASSERT_EQ(FindNamed("Root").size(), 1u);
    EXPECT_EQ(FindNamed("Child").size(), 1u);
    EXPECT_EQ(root->GetHideFlags() & 4u, 0u);
    EXPECT_EQ(child->GetHideFlags() & 4u, 0u);
    EXPECT_EQ(flagged->GetHideFlags() & 4u, 4u);
    EXPECT_EQ(Object::IDToPointer(doomed), nullptr);
    EXPECT_EQ(Object::IDToPointer(inactive), nullptr);

    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    ASSERT_EQ(scenes->GetScenes().size(), 1u);
    QuellinScene* second = scenes->GetScenes()[0];
    EXPECT_EQ(scenes->GetActiveScene(), second);
    EXPECT_EQ(second->GetBuildIndex(), 1);
    EXPECT_EQ(FindNamed("Arrival").size(), 1u);
    // Only active game objects hear of the new level, with its build index.
    ASSERT_EQ(LevelProbe::received.size(), 2u);
    EXPECT_EQ(LevelProbe::received[0].second, 1);
    EXPECT_EQ(LevelProbe::received[1].second, 1);
    bool rootHeard = false;
    for (const auto& entry : LevelProbe::received)
        rootHeard = rootHeard || entry.first == rootProbe;
    EXPECT_TRUE(rootHeard);
    EXPECT_EQ(s_Hooks.unloads, 1);
    EXPECT_EQ(s_Hooks.keyboard, 2); // the start-up load replaced the empty scene too
    EXPECT_EQ(s_Hooks.audio, 2);
}

TEST_F(SceneLoadTest, AdditiveLoadsOfOneSceneGiveDistinctScenesAndKeepTheActiveOne)
{
    WriteSharedAssets(0, "Shared0");
    WriteSharedAssets(1, "Shared1");
    WriteLevel(0, {{"Root", -1}});
    WriteLevel(1, {{"Extra", -1, true}, {"Part", 0}});
    QuellinScene* first = StartUp();
    ASSERT_NE(first, nullptr);

    LoadSceneOperation* a = LoadSceneAsyncNameIndexInternal("", 1, true, false);
    LoadSceneOperation* b = LoadSceneAsyncNameIndexInternal("Assets/Scenes/Second.quellin", -1, true, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    QuellinScene* sceneA = a->GetScene();
    QuellinScene* sceneB = b->GetScene();
    EXPECT_EQ(sceneA->GetState(), QuellinScene::kLoading);
    GetPreloadManager().WaitForAllOperations();
    a->Release();
    b->Release();

    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    EXPECT_EQ(scenes->GetActiveScene(), first);
    EXPECT_EQ(scenes->GetScenes().size(), 3u);
    EXPECT_NE(sceneA->GetHandle(), sceneB->GetHandle());
    EXPECT_EQ(sceneA->GetState(), QuellinScene::kLoaded);
    const std::vector<GameObject*> extras = FindNamed("Extra");
    ASSERT_EQ(extras.size(), 2u);
    EXPECT_NE(extras[0], extras[1]);
    EXPECT_NE(TransformOf(extras[0])->GetScene(), TransformOf(extras[1])->GetScene());
    for (GameObject* extra : extras)
        EXPECT_EQ(TransformOf(extra)->GetChild(0).GetGameObjectPtr()->GetName(), std::string("Part"));
    EXPECT_TRUE(LevelProbe::received.empty());
    EXPECT_EQ(s_Hooks.unloads, 0);

    // Unloading the active scene hands activity to the first other loaded one.
    EXPECT_TRUE(scenes->UnloadScene(first));
    EXPECT_EQ(scenes->GetActiveScene(), sceneA);
    EXPECT_TRUE(scenes->UnloadScene(sceneB));
    LogRecorder log;
    EXPECT_FALSE(scenes->UnloadScene(sceneA));
    EXPECT_EQ(
        log.Count(kLogTypeWarning, "Unloading the last loaded scene Assets/Scenes/Second.quellin(build index: 1)"), 1u);
}

// The last loaded scene cannot be unloaded, so a clean-up of the scene list that did not take the
// listed scenes' managers with it would leave them behind for good.
TEST_F(SceneLoadTest, CleanUpDestroysTheManagersOfEveryListedScene)
{
    WriteSharedAssets(0, "Shared0");
    WriteSharedAssets(1, "Shared1");
    WriteLevel(0, {{"Root", -1}}, {{2, kRenderSettingsClass, {}}});
    WriteLevel(1, {{"Extra", -1}});
    ASSERT_NE(StartUp(), nullptr);
    ASSERT_NE(
        LoadSceneSync("Assets/Scenes/Second.quellin", "level1", "sharedassets1.assets", nullptr, 1, kLoadSceneAdditive),
        nullptr);
    // Both scenes' managers: the first scene's render settings read from its file, the rest made.
    std::vector<int32_t> managers;
    for (QuellinScene* scene : GetRuntimeSceneManager()->GetScenes())
        for (int slot = 0; slot < QuellinScene::kSceneManagerCount; ++slot)
            if (const int32_t id = scene->GetSceneManagerID(slot); Object::IDToPointer(id) != nullptr)
                managers.push_back(id);
    ASSERT_EQ(managers.size(), 8u);

    RuntimeSceneManager::Cleanup();
    for (int32_t id : managers)
        EXPECT_EQ(Object::IDToPointer(id), nullptr) << id;
    for (int index = QuellinScene::kFirstSceneManagerIndex;
         index < QuellinScene::kFirstSceneManagerIndex + QuellinScene::kSceneManagerCount; ++index)
        EXPECT_EQ(GetGlobalManager(index), nullptr) << index;
    RuntimeSceneManager::Initialize();
}

TEST_F(SceneLoadTest, ScatteredLargeLocalIdentifiersLoadAsSceneObjectsWithTheirRoots)
{
    // Identifiers far beyond a computed block (hashes of source paths): the loader cannot give
    // them first + 2 x identifier, yet the objects must still be fresh scene objects.
    s_ScatteredPathIDs = true;
    ASSERT_GT(GameObjectPathID(0), int64_t(1) << 40);
    WriteSharedAssets(0, "Shared0");
    WriteSharedAssets(1, "Shared1");
    WriteLevel(0, {{"Root", -1, true}, {"Child", 0}, {"Grandchild", 1}, {"Other", -1}});
    WriteLevel(1, {{"Extra", -1}, {"Part", 0}});

    LogRecorder log;
    QuellinScene* scene = StartUp();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << (log.lines.empty() ? "" : log.lines[0].message);
    const std::vector<GameObject*> roots = FindNamed("Root");
    const std::vector<GameObject*> children = FindNamed("Child");
    ASSERT_EQ(roots.size(), 1u);
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(FindNamed("Grandchild").size(), 1u);
    ASSERT_EQ(FindNamed("Other").size(), 1u);
    Transform* root = TransformOf(roots[0]);
    EXPECT_FALSE(roots[0]->IsPersistent());
    EXPECT_FALSE(root->IsPersistent());
    EXPECT_EQ(root->GetScene(), scene);
    EXPECT_EQ(TransformOf(FindNamed("Other")[0])->GetScene(), scene);
    EXPECT_EQ(scene->GetRootCount(), 2);
    EXPECT_NE(root->GetHierarchy(), nullptr);
    EXPECT_EQ(TransformOf(children[0])->GetParent(), root);
    EXPECT_EQ(TransformOf(FindNamed("Grandchild")[0])->GetParent(), TransformOf(children[0]));
    // Scene objects are nobody's file objects: the identifier names no local identifier.
    int32_t pathIndex = -1;
    int64_t localID = 0;
    EXPECT_FALSE(GetPathNamePersistentManager()->InstanceIDToFileAndLocalIDLocked(roots[0]->GetInstanceID(), pathIndex,
                                                                                  localID));

    // The same scene twice more, additively: each load its own objects, roots in its own scene.
    LoadSceneOperation* a = LoadSceneAsyncNameIndexInternal("", 1, true, false);
    LoadSceneOperation* b = LoadSceneAsyncNameIndexInternal("", 1, true, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    QuellinScene* sceneA = a->GetScene();
    QuellinScene* sceneB = b->GetScene();
    GetPreloadManager().WaitForAllOperations();
    a->Release();
    b->Release();
    const std::vector<GameObject*> extras = FindNamed("Extra");
    ASSERT_EQ(extras.size(), 2u);
    EXPECT_NE(extras[0], extras[1]);
    EXPECT_EQ(sceneA->GetRootCount(), 1);
    EXPECT_EQ(sceneB->GetRootCount(), 1);
    EXPECT_NE(TransformOf(extras[0])->GetScene(), TransformOf(extras[1])->GetScene());
    for (GameObject* extra : extras)
    {
        ASSERT_EQ(TransformOf(extra)->GetChildrenCount(), 1);
        EXPECT_STREQ(TransformOf(extra)->GetChild(0).GetGameObjectPtr()->GetName(), "Part");
    }
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << (log.lines.empty() ? "" : log.lines[0].message);
}

TEST_F(SceneLoadTest, HeldActivationStaysAtNineTenthsAndHoldsTheQueue)
{
    WriteSharedAssets(0, "Shared0");
    WriteSharedAssets(1, "Shared1");
    WriteLevel(0, {{"Root", -1}});
    WriteLevel(1, {{"Extra", -1}});
    ASSERT_NE(StartUp(), nullptr);

    LoadSceneOperation* held = LoadSceneAsyncNameIndexInternal("Second", -1, true, false);
    ASSERT_NE(held, nullptr);
    held->SetAllowSceneActivation(false);
    LoadSceneOperation* behind = LoadSceneAsyncNameIndexInternal("First", -1, true, false);
    ASSERT_NE(behind, nullptr);

    for (int i = 0; i < 2000 && held->GetStatus() != PreloadManagerOperation::kStatusPerformed; ++i)
        RunFrames(1);
    ASSERT_EQ(held->GetStatus(), PreloadManagerOperation::kStatusPerformed);
    for (int frame = 0; frame < 12; ++frame)
    {
        RunFrames(1);
        EXPECT_FLOAT_EQ(held->GetProgress(), 0.9f);
        EXPECT_FALSE(held->IsDone());
        EXPECT_FALSE(behind->IsDone());
    }
    EXPECT_EQ(FindNamed("Extra").size(), 0u);

    held->SetAllowSceneActivation(true);
    RunFrames(2000, behind);
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(behind->IsDone());
    EXPECT_FLOAT_EQ(held->GetProgress(), 1.0f);
    EXPECT_EQ(FindNamed("Extra").size(), 1u);
    held->Release();
    behind->Release();
}

TEST_F(SceneLoadTest, RequestsForScenesTheBuildLacksAreRefused)
{
    struct Case
    {
        const char* name;
        int32_t buildIndex;
        const char* error;
    };
    const Case cases[] = {
        {"Nowhere", -1,
         "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the AssetBundle "
         "has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", 2,
         "Scene with build index: 2 couldn't be loaded because it has not been added to the build settings.\nTo add "
         "a scene to the build settings use the menu File->Build Settings..."},
        {"First", 7,
         "Scene with build index: 7 couldn't be loaded because it has not been added to the build settings.\nTo add "
         "a scene to the build settings use the menu File->Build Settings..."},
        {"", -3, "Cannot load scene: Invalid scene name (empty string) and invalid build index -3"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        EXPECT_EQ(LoadSceneAsyncNameIndexInternal(c.name, c.buildIndex, false, false), nullptr) << c.error;
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{c.error}));
        EXPECT_EQ(GetRuntimeSceneManager()->GetSceneCount(), 0);
        EXPECT_EQ(s_Hooks.unloads, 0);
    }
}

TEST_F(SceneLoadTest, TwoManagersOfOneKindAreReportedAndTheFirstKept)
{
    WriteSharedAssets(0, "Shared0");
    WriteLevel(0, {{"Root", -1}}, {{2, kRenderSettingsClass, {}}, {3, kRenderSettingsClass, {}}});
    LogRecorder log;
    QuellinScene* scene = StartUp();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Multiple managers are loaded of type: RenderSettings"), 1u);
    EXPECT_NE(QuellinScene::GetSceneSetting(scene, ManagerContext::kRenderSettings), nullptr);
}

TEST_F(SceneLoadTest, DamagedInputGivesLoggedErrorsAndWhateverCouldBeRead)
{
    // No shared-assets file at all, and a scene file cut short in its last object.
    WriteLevel(0, {{"Root", -1}, {"Child", 0}, {"Last", -1}});
    const std::filesystem::path level = folder / "level0";
    const auto size = std::filesystem::file_size(level);
    std::filesystem::resize_file(level, size - 6);

    LogRecorder log;
    QuellinScene* scene = StartUp();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Unknown error occurred while loading 'level0'."), 1u);
    EXPECT_EQ(scene->GetState(), QuellinScene::kLoaded);
    EXPECT_EQ(GetRuntimeSceneManager()->GetActiveScene(), scene);
    EXPECT_EQ(FindNamed("Root").size(), 0u);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_NE(QuellinScene::GetSceneSetting(scene, 24 + slot), nullptr);
}

TEST_F(SceneLoadTest, SharedAssetsWithoutPreloadDataAreReadWithoutIt)
{
    // Local identifier 1 of the shared assets is a material, not preload data.
    WriteAs("sharedassets0.assets", {{1, kMaterialClass, NamedBytes("NotPreload")}});
    WriteLevel(0, {{"Root", -1}});
    LogRecorder log;
    QuellinScene* scene = StartUp();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    EXPECT_EQ(FindNamed("Root").size(), 1u);
    EXPECT_EQ(AwakeCount(GetPathNamePersistentManager()->InstanceIDForPathAndLocalID("sharedassets0.assets", 1)), 1);
}

TEST_F(SceneLoadTest, AFileVersionNewerThanSupportedIsReportedAndTheLoadGoesOn)
{
    WriteSharedAssets(0, "Shared0");
    WriteLevel(0, {{"Root", -1}});
    const std::filesystem::path level = folder / "level0";
    {
        // The format version is the third big-endian word of the header.
        std::fstream file(level, std::ios::in | std::ios::out | std::ios::binary);
        const unsigned char newer[4] = {0, 0, 0, 99};
        file.seekp(8);
        file.write(reinterpret_cast<const char*>(newer), 4);
    }
    LogRecorder log;
    QuellinScene* scene = StartUp();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Failed to load 'level0' because its serialized file version is higher than "
                                       "what this version of Quellin supports."),
              1u);
    EXPECT_EQ(scene->GetState(), QuellinScene::kLoaded);
    EXPECT_EQ(FindNamed("Root").size(), 0u);
}
} // namespace
