// QuellinEngine.SceneManagement.Scene and SceneManager over the runtime scene manager.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Box.h"
#include "scriptrt/String.h"

using QuellinEngine::SceneManagement::Scene;
using QuellinEngine::SceneManagement::SceneManager;

TEST(SceneManagerBindings, NamesAndBuildIndicesByHandle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    ASSERT_NE(scenes, nullptr);
    QuellinScene* harbour = scenes->CreateScene("Assets/Scenes/Harbour.quellin", "", 3);
    ASSERT_NE(harbour, nullptr);
    const Scene scene{harbour->GetHandle()};
    EXPECT_EQ(std::string(harbour->GetName()), ManagedText(scene.get_name().object()));
    EXPECT_EQ(3, scene.get_buildIndex());

    for (int32_t unknown : {0, -1, harbour->GetHandle() + 1000, INT32_MIN, INT32_MAX})
    {
        const Scene none{unknown};
        EXPECT_EQ(nullptr, none.get_name().object()) << unknown;
        EXPECT_EQ(-1, none.get_buildIndex()) << unknown;
    }
}

TEST(SceneManagerBindings, ActiveSceneHandleOrZero)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    ASSERT_NE(scenes, nullptr);
    QuellinScene* active = scenes->GetActiveScene();
    EXPECT_EQ(active != nullptr ? active->GetHandle() : 0, SceneManager::GetActiveScene().get_handle());
    if (active == nullptr)
    {
        QuellinScene* first = scenes->ActivateFirstScene();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetHandle(), SceneManager::GetActiveScene().get_handle());
        EXPECT_NE(0, SceneManager::GetActiveScene().get_handle());
    }
}

TEST(SceneManagerBindings, RefusedAsynchronousLoadsGiveNull)
{
    LogRecorder log;
    EXPECT_EQ(nullptr, SceneManager::LoadSceneAsyncNameIndexInternal("NoSuchScene"_s, -1, false, false).object());
    EXPECT_EQ(nullptr, SceneManager::LoadSceneAsyncNameIndexInternal(nullptr, 57, true, false).object());
    EXPECT_EQ(nullptr, SceneManager::LoadSceneAsyncNameIndexInternal(""_s, -1, false, true).object());
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Scene 'NoSuchScene' couldn't be loaded"));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "build index: 57"));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Invalid scene name (empty string)"));
}

namespace
{
struct HeardScenes
{
    std::vector<std::string> lines;
};
HeardScenes s_Heard;

void HearLoaded(Scene scene, QuellinEngine::SceneManagement::LoadSceneMode mode)
{
    s_Heard.lines.push_back("loaded " + std::to_string(scene.get_handle()) + " " +
                            std::to_string(static_cast<int32_t>(mode)));
}
void HearUnloaded(Scene scene)
{
    s_Heard.lines.push_back("unloaded " + std::to_string(scene.get_handle()));
}
void HearActiveChanged(Scene previous, Scene next)
{
    s_Heard.lines.push_back("active " + std::to_string(previous.get_handle()) + " " +
                            std::to_string(next.get_handle()));
}
} // namespace

TEST(SceneManagerBindings, SceneEqualityIsByHandleAndOnlyBetweenScenes)
{
    const Scene a{7}, b{7}, c{8};
    EXPECT_TRUE(a.Equals(scriptrt::Box(b)));
    EXPECT_FALSE(a.Equals(scriptrt::Box(c)));
    EXPECT_FALSE(a.Equals(scriptrt::Box(int32_t(7)))) << "a scene never equals an integer";
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_EQ(7, a.GetHashCode());
}

TEST(SceneManagerBindings, EngineSceneEventsReachTheScriptHandlers)
{
    using QuellinEngine::SceneManagement::LoadSceneMode;
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    ASSERT_NE(scenes, nullptr);
    // Without handlers the entries do nothing.
    SceneManager::Internal_SceneLoaded(Scene{1}, LoadSceneMode::Single);
    SceneManager::Internal_SceneUnloaded(Scene{1});
    SceneManager::Internal_ActiveSceneChanged(Scene{0}, Scene{1});

    scriptrt::Ref<SceneManager::SceneLoadedHandler> loaded = scriptrt::Lambda(&HearLoaded);
    scriptrt::Ref<SceneManager::SceneUnloadedHandler> unloaded = scriptrt::Lambda(&HearUnloaded);
    scriptrt::Ref<SceneManager::ActiveSceneChangedHandler> changed = scriptrt::Lambda(&HearActiveChanged);
    SceneManager::add_sceneLoaded(loaded);
    SceneManager::add_sceneUnloaded(unloaded);
    SceneManager::add_activeSceneChanged(changed);
    s_Heard.lines.clear();

    // The active scene cannot be unloaded: another one takes its place first.
    QuellinScene* previous = scenes->GetActiveScene();
    if (previous == nullptr)
        previous = scenes->ActivateFirstScene();
    ASSERT_NE(previous, nullptr);
    s_Heard.lines.clear();
    QuellinScene* dockyard = scenes->CreateScene("Assets/Scenes/Dockyard.quellin", "", 4);
    ASSERT_NE(dockyard, nullptr);
    dockyard->SetState(QuellinScene::kLoaded);
    LoadedObjectLists objects;
    GetGlobalCallbacks().sceneLoadedAfterAwake.Invoke(dockyard->GetHandle(), objects, 2);
    ASSERT_TRUE(scenes->SetActiveScene(dockyard));
    const std::string handle = std::to_string(dockyard->GetHandle());
    const std::string before = std::to_string(previous->GetHandle());
    scenes->SetActiveScene(previous);
    scenes->UnloadScene(dockyard);

    const std::vector<std::string> expected = {"loaded " + handle + " 2", "active " + before + " " + handle,
                                               "active " + handle + " " + before, "unloaded " + handle};
    EXPECT_EQ(expected, s_Heard.lines);

    SceneManager::remove_sceneLoaded(loaded);
    SceneManager::remove_sceneUnloaded(unloaded);
    SceneManager::remove_activeSceneChanged(changed);
    s_Heard.lines.clear();
    SceneManager::Internal_SceneLoaded(Scene{1}, LoadSceneMode::Additive);
    EXPECT_TRUE(s_Heard.lines.empty());
}

TEST(SceneManagerBindings, RefusedLoadsLogTheirReasonAndLoadNothing)
{
    using QuellinEngine::SceneManagement::LoadSceneMode;
    LogRecorder log;
    SceneManager::LoadScene("NoSuchScene"_s);
    SceneManager::LoadScene("NoSuchScene"_s, static_cast<LoadSceneMode>(2));
    SceneManager::LoadScene(57);
    SceneManager::LoadScene(""_s, LoadSceneMode::Additive);
    EXPECT_EQ(nullptr, SceneManager::LoadSceneAsync("NoSuchScene"_s).object());
    EXPECT_EQ(nullptr, QuellinEngine::Application::LoadLevelAsync("NoSuchScene"_s).object());
    QuellinEngine::Application::LoadLevel("NoSuchScene"_s);
    QuellinEngine::Application::LoadLevelAdditive("NoSuchScene"_s);
    EXPECT_EQ(6u, log.Count(kLogTypeError, "Scene 'NoSuchScene' couldn't be loaded because it has not been added to "
                                           "the build settings or the AssetBundle has not been loaded."));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Scene with build index: 57 couldn't be loaded"));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Cannot load scene: Invalid scene name (empty string) and invalid build "
                                           "index -1"));
}

TEST(SceneManagerBindings, LoadedLevelNameNamesTheActiveScene)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    ASSERT_NE(scenes, nullptr);
    QuellinScene* active = scenes->GetActiveScene();
    if (active == nullptr)
        active = scenes->ActivateFirstScene();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(std::string(active->GetName()), ManagedText(QuellinEngine::Application::get_loadedLevelName().object()));
}

// Subscribing from several threads at once loses nobody: the compare-and-swap retries.
TEST(SceneManagerBindings, HandlersAddedAndRemovedOnFourThreadsAreNotLost)
{
    using Handler = SceneManager::SceneUnloadedHandler;
    static std::atomic<int> s_Calls{0};
    scriptrt::Ref<Handler> stays = scriptrt::Lambda([](Scene) { s_Calls.fetch_add(1000000); });
    SceneManager::add_sceneUnloaded(stays);
    // Under the collection-stress run (a collection every few allocations) fewer rounds do.
    const int rounds = std::getenv("SCRIPTRT_GC_STRESS") != nullptr ? 100 : 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([rounds] {
            ScriptingThreadAttachScope attach;
            for (int i = 0; i < rounds; ++i)
            {
                scriptrt::Ref<Handler> mine = scriptrt::Lambda([](Scene) { s_Calls.fetch_add(1); });
                SceneManager::add_sceneUnloaded(mine);
                SceneManager::remove_sceneUnloaded(mine);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    s_Calls = 0;
    SceneManager::Internal_SceneUnloaded(Scene{3});
    EXPECT_EQ(1000000, s_Calls.load()) << "only the handler that stayed is called";
    SceneManager::remove_sceneUnloaded(stays);
}
