// What the engine start-up installs for scene loads: the unused-asset collection queued behind a
// single-mode load, and the on-screen keyboard taken away by one.
#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Player/TouchScreenKeyboard.h"

namespace
{
int s_Collections = 0;
void CountCollection(GenericSlowGarbageCollector&)
{
    ++s_Collections;
}

TEST(UnusedAssetStartup, ASingleSceneLoadQueuesACollectionBehindIt)
{
    const SceneLoadHooks* hooks = GetSceneLoadHooks();
    ASSERT_NE(hooks, nullptr);
    ASSERT_NE(hooks->queueUnloadUnusedAssets, nullptr);
    s_Collections = 0;
    GetGlobalCallbacks().collectUnusedAssetRoots.Register(&CountCollection);
    hooks->queueUnloadUnusedAssets();
    EXPECT_EQ(s_Collections, 0) << "queued, not run at once";
    GetPreloadManager().WaitForAllOperations();
    GetGlobalCallbacks().collectUnusedAssetRoots.Unregister(&CountCollection);
    EXPECT_EQ(s_Collections, 1);
}

TEST(SceneLoadStartup, ASingleSceneLoadHidesTheOnScreenKeyboard)
{
    const SceneLoadHooks* hooks = GetSceneLoadHooks();
    ASSERT_NE(hooks, nullptr);
    ASSERT_NE(hooks->hideOnScreenKeyboard, nullptr);
    TouchScreenKeyboard keyboard("name", 0, true, false, false, false, "");
    EXPECT_TRUE(TouchScreenKeyboard::IsShowPending());
    hooks->hideOnScreenKeyboard();
    EXPECT_FALSE(TouchScreenKeyboard::IsShowPending()) << "a request made before the load is not shown after it";
}
} // namespace
