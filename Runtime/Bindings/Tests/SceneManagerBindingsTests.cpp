// QuellinEngine.SceneManagement.Scene and SceneManager over the runtime scene manager.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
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
