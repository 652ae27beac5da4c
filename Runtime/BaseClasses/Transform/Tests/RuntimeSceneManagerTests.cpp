// The scene list: unloading and its refusals, replacement by a single-mode load, merging, the
// activation stack and the don't-destroy-on-load list.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
std::vector<std::string>& SceneEvents()
{
    static std::vector<std::string> events;
    return events;
}

void OnActiveSceneChanged(int32_t previous, int32_t next)
{
    SceneEvents().push_back("active " + std::to_string(previous) + " " + std::to_string(next));
}

void OnSceneUnloaded(int32_t handle)
{
    SceneEvents().push_back("unloaded " + std::to_string(handle));
}

class RuntimeSceneManagerTest : public TransformTestBase
{
protected:
    void SetUp() override
    {
        TransformTestBase::SetUp();
        SceneEvents().clear();
        GetGlobalCallbacks().activeSceneChanged.Register(&OnActiveSceneChanged);
        GetGlobalCallbacks().sceneUnloaded.Register(&OnSceneUnloaded);
        manager = GetRuntimeSceneManager();
    }
    void TearDown() override
    {
        GetGlobalCallbacks().activeSceneChanged.Unregister(&OnActiveSceneChanged);
        GetGlobalCallbacks().sceneUnloaded.Unregister(&OnSceneUnloaded);
        TransformTestBase::TearDown();
    }

    // A loaded scene whose roots are the given new game objects.
    QuellinScene* LoadedScene(const char* path, int32_t buildIndex, std::vector<const char*> roots = {})
    {
        QuellinScene* scene = manager->CreateScene(path, "", buildIndex);
        manager->PushActivatingScene(scene);
        for (const char* name : roots)
            Make(name);
        manager->FinishActivation(scene);
        return scene;
    }

    static std::string Handle(const QuellinScene* scene) { return std::to_string(scene->GetHandle()); }

    RuntimeSceneManager* manager = nullptr;
};

TEST_F(RuntimeSceneManagerTest, ScenesCarryTheirBuildRecordAndDistinctHandles)
{
    QuellinScene* a = manager->CreateScene("Assets/Levels/Harbour.quellin", "sharedassets3.assets", 3);
    QuellinScene* b = manager->CreateScene("Assets/Levels/Harbour.quellin", "sharedassets3.assets", 3);
    EXPECT_STREQ(a->GetName(), "Harbour");
    EXPECT_EQ(a->GetBuildIndex(), 3);
    EXPECT_EQ(a->GetState(), QuellinScene::kUnloaded);
    EXPECT_NE(a->GetHandle(), b->GetHandle());
    EXPECT_EQ(manager->GetSceneByHandle(b->GetHandle()), b);
    EXPECT_EQ(manager->GetSceneByHandle(12345), nullptr);
    EXPECT_EQ(manager->GetActiveScene(), nullptr);

    dynamic_array<QuellinScene*> loaded(kMemTempAlloc);
    manager->CollectLoadedScenes(loaded);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(RuntimeSceneManagerTest, FirstSceneIsEmptyLoadedAndActive)
{
    QuellinScene* first = manager->ActivateFirstScene();
    EXPECT_STREQ(first->GetPath(), "");
    EXPECT_EQ(first->GetBuildIndex(), -1);
    EXPECT_EQ(first->GetState(), QuellinScene::kLoaded);
    EXPECT_EQ(manager->GetActiveScene(), first);
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"active 0 " + Handle(first)}));
    // Making it active again is refused and reports nothing.
    EXPECT_FALSE(manager->SetActiveScene(first));
    EXPECT_EQ(SceneEvents().size(), 1u);
}

TEST_F(RuntimeSceneManagerTest, UnloadRefusals)
{
    QuellinScene* only = LoadedScene("Assets/Only.quellin", 4, {"Keep"});
    QuellinScene* loading = manager->CreateScene("Assets/Later.quellin", "", 5);
    loading->SetState(QuellinScene::kLoading);
    manager->AddLoadingScene(loading);
    QuellinScene* stranger = QuellinScene::Create("Assets/Stranger.quellin");

    LogRecorder log;
    EXPECT_FALSE(manager->UnloadScene(only));
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  "Unloading the last loaded scene Assets/Only.quellin(build index: 4), is not supported. Please use "
                  "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene."}));
    log.Clear();
    EXPECT_FALSE(manager->UnloadScene(loading));
    EXPECT_FALSE(manager->UnloadScene(stranger));
    EXPECT_FALSE(manager->UnloadScene(nullptr));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(only->GetRootCount(), 1);
    EXPECT_EQ(manager->GetSceneCount(), 2);
    stranger->Release();
}

TEST_F(RuntimeSceneManagerTest, UnloadingTheActiveSceneActivatesTheFirstOtherLoadedOne)
{
    QuellinScene* a = LoadedScene("Assets/A.quellin", 0, {"A1", "A2"});
    QuellinScene* pending = manager->CreateScene("Assets/P.quellin", "", 2);
    pending->SetState(QuellinScene::kLoading);
    QuellinScene* b = LoadedScene("Assets/B.quellin", 1, {"B1"});
    QuellinScene* c = LoadedScene("Assets/C.quellin", 2);
    ASSERT_EQ(manager->GetActiveScene(), a);
    Transform* a1 = a->FirstRoot()->owner;
    const int32_t a1ID = a1->GetGameObjectPtr()->GetInstanceID();
    const std::string aHandle = Handle(a);
    SceneEvents().clear();

    EXPECT_TRUE(manager->UnloadScene(a));
    EXPECT_EQ(manager->GetActiveScene(), b);
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"active " + aHandle + " " + Handle(b), "unloaded " + aHandle}));
    EXPECT_EQ(Object::IDToPointer(a1ID), nullptr);
    EXPECT_EQ(manager->GetSceneByHandle(std::stoi(aHandle)), nullptr);
    EXPECT_EQ(manager->GetScenes().size(), 3u);
    EXPECT_EQ(b->GetRootCount(), 1);

    // Merging moves the roots in order and unloads the source.
    Make("C1");
    EXPECT_EQ(manager->GetActiveScene(), b);
    ASSERT_EQ(b->GetRootCount(), 2);
    Transform* c1 = b->FirstRoot()->next->owner;
    QuellinScene::RemoveRootObject(*c1);
    QuellinScene::AddRootObject(*c, *c1);
    EXPECT_TRUE(manager->MergeScenes(c, b));
    EXPECT_EQ(c1->GetScene(), b);
    EXPECT_EQ(b->GetRootCount(), 2);
    EXPECT_EQ(b->FirstRoot()->next->owner, c1);
    (void)pending;
}

TEST_F(RuntimeSceneManagerTest, ReplacementReleasesLoadedScenesAndKeepsLoadingOnes)
{
    QuellinScene* a = LoadedScene("Assets/A.quellin", 0, {"A1"});
    QuellinScene* next = manager->CreateScene("Assets/Next.quellin", "", 1);
    next->SetState(QuellinScene::kLoading);
    manager->AddLoadingScene(next);
    Transform* a1 = a->FirstRoot()->owner;
    const std::string aHandle = Handle(a);
    SceneEvents().clear();

    manager->UnloadScenesForReplacement();
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"unloaded " + aHandle}));
    ASSERT_EQ(manager->GetScenes().size(), 1u);
    EXPECT_EQ(manager->GetScenes()[0], next);
    EXPECT_EQ(manager->GetActiveScene(), nullptr);
    // The root object lives on (its destruction is the loader's business) but has no scene.
    EXPECT_EQ(a1->GetScene(), nullptr);
    EXPECT_FALSE(a1->GetRootLinkInternal().IsInUse());

    // Shut-down unloads the scene whose load never activated.
    manager->UnloadPendingScenes();
    EXPECT_TRUE(manager->GetScenes().empty());
    EXPECT_TRUE(manager->GetLoadingScenes().empty());
}

TEST_F(RuntimeSceneManagerTest, DontDestroyOnLoadTakesRootsAndTheirComponents)
{
    QuellinScene* scene = LoadedScene("Assets/A.quellin", 0);
    manager->PushActivatingScene(scene);
    Transform* root = Make("Root");
    Transform* child = Make("Child", root);
    Transform* other = Make("Other");
    manager->FinishActivation(scene);

    LogRecorder log;
    EXPECT_FALSE(DontDestroyOnLoad(child->GetGameObjectPtr()));
    EXPECT_FALSE(DontDestroyOnLoad(nullptr));
    EXPECT_EQ(log.Count(kLogTypeWarning,
                        "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."),
              2u);
    EXPECT_TRUE(manager->GetDontDestroyOnLoadList().empty());

    // A component of a root marks its game object, which leaves the scene.
    EXPECT_TRUE(DontDestroyOnLoad(root));
    ASSERT_EQ(manager->GetDontDestroyOnLoadList().size(), 1u);
    EXPECT_EQ(manager->GetDontDestroyOnLoadList()[0], root->GetGameObjectPtr()->GetInstanceID());
    EXPECT_EQ(root->GetScene(), nullptr);
    EXPECT_EQ(scene->GetRootCount(), 1);

    EXPECT_TRUE(DontDestroyOnLoad(other->GetGameObjectPtr()));
    std::set<int32_t> kept;
    manager->CollectDontDestroyOnLoadObjects(kept);
    EXPECT_TRUE(kept.count(root->GetGameObjectPtr()->GetInstanceID()));
    EXPECT_TRUE(kept.count(other->GetGameObjectPtr()->GetInstanceID()));

    // Entries whose objects are gone leave the list on the next walk.
    const int32_t otherID = other->GetGameObjectPtr()->GetInstanceID();
    const int32_t rootID = root->GetGameObjectPtr()->GetInstanceID();
    const int32_t rootTransformID = root->GetInstanceID();
    DestroyTree(root);
    manager->CollectDontDestroyOnLoadObjects(kept);
    EXPECT_TRUE(kept.count(otherID));
    EXPECT_FALSE(kept.count(rootID));
    EXPECT_FALSE(kept.count(rootTransformID));
    EXPECT_EQ(manager->GetDontDestroyOnLoadList().size(), 1u);
    EXPECT_EQ(manager->GetDontDestroyOnLoadList()[0], otherID);
}
} // namespace
